// The bake cache: a second load reads the file and equals a fresh bake; changed input or settings and
// damaged files are rebaked, never trusted.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cmath>
#include <iterator>

#include "nav_test_scenes.h"
#include <DetourCommon.h>

#include "platform/nav/recast/nav_mesh_impl.h"

namespace fl {
namespace {

using navtest::LogCapture;
namespace fs = std::filesystem;

// Checks when a baked mesh may be taken from disk and when it has to be built again. The cache
// tests each start without a file and call Load repeatedly on the same path: one call leaves a
// file behind, the test changes the input, the settings or the bytes, and the source reported by
// the next call shows whether the file was accepted. The last test leaves files aside and damages
// a tile in memory, one field at a time, to check the structural validation.
class NavCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("fl_nav_cache_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // The directory is removed and not created again, so the first load has to create it.
    // WriteFile does not create it either and therefore needs an earlier Load.
    fs::remove_all(dir_);
    path_ = (dir_ / "level.navmesh").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::vector<char> ReadFile() const {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void WriteFile(const std::vector<char>& bytes) const {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  NavMeshSource Load(const NavMeshBuildInput& in, const NavMeshSettings& s = {}, NavMeshPtr* out = nullptr) {
    NavMeshSource source{};
    NavMeshPtr mesh = NavMesh::LoadOrBake(in, s, path_, &source);
    // An EXPECT and not an ASSERT, because gtest's fatal assertions work only in functions
    // returning void. Callers that go on to use the mesh check it themselves or rely on it having
    // loaded.
    EXPECT_TRUE(mesh);
    if (out) *out = mesh;
    return source;
  }

  fs::path dir_;
  std::string path_;
};

TEST_F(NavCacheTest, SecondLoadReadsTheCacheAndEqualsAFreshBake) {
  NavMeshBuildInput in = navtest::FloorWithWall();
  NavMeshPtr baked, cached;
  EXPECT_EQ(Load(in, {}, &baked), NavMeshSource::Baked);
  ASSERT_TRUE(fs::exists(path_));
  // Started only after the first load, so that its bake message is not captured and the check for
  // "baked" concerns the second load alone.
  LogCapture log;
  EXPECT_EQ(Load(in, {}, &cached), NavMeshSource::Cache);
  EXPECT_TRUE(log.Contains("Navigation mesh loaded from cache in"));
  EXPECT_FALSE(log.Contains("baked"));

  EXPECT_EQ(cached->polygonCount(), baked->polygonCount());
  EXPECT_EQ(cached->componentCount(), baked->componentCount());
  NavMeshTriangulation a = baked->Triangulate(), b = cached->Triangulate();
  // Compared exactly, without tolerance: the mesh from the file must give the same vertices,
  // indices and areas as the bake that wrote it.
  EXPECT_EQ(a.vertices, b.vertices);
  EXPECT_EQ(a.indices, b.indices);
  EXPECT_EQ(a.areas, b.areas);
  NavMeshPath pa = baked->CalculatePath({0, 0, -5}, {0, 0, 5});
  NavMeshPath pb = cached->CalculatePath({0, 0, -5}, {0, 0, 5});
  EXPECT_EQ(pa.status, pb.status);
  EXPECT_EQ(pa.corners, pb.corners);
}

TEST_F(NavCacheTest, ChangedGeometryOrSettingsRebake) {
  NavMeshBuildInput in = navtest::FloorWithWall();
  Load(in);
  NavMeshSettings wider;
  wider.agentRadius = 0.8f;
  LogCapture log;
  EXPECT_EQ(Load(in, wider), NavMeshSource::Baked);
  EXPECT_TRUE(log.Contains("is out of date"));
  // The rebake has replaced the old file, so the wider settings now match. Each later step changes
  // one more thing against the file just written, which ties every rebake to a single cause.
  EXPECT_EQ(Load(in, wider), NavMeshSource::Cache);

  NavMeshBuildInput moved = in;
  moved.vertices.back().x += 0.5f;
  EXPECT_EQ(Load(moved, wider), NavMeshSource::Baked);
  NavMeshBuildInput relabelled = moved;
  // Only an area label differs here and the vertices stay put, so the comparison of old and new
  // input has to cover areas as well as shape.
  relabelled.areas.back() = NavArea::Walkable;
  EXPECT_EQ(Load(relabelled, wider), NavMeshSource::Baked);
  EXPECT_EQ(Load(relabelled, wider), NavMeshSource::Cache);
}

TEST_F(NavCacheTest, EmptyPathOnlyBakes) {
  NavMeshSource source{};
  EXPECT_TRUE(NavMesh::LoadOrBake(navtest::Floor(), {}, "", &source));
  EXPECT_EQ(source, NavMeshSource::Baked);
}

TEST_F(NavCacheTest, DamagedFilesAreRebakedAndRewritten) {
  NavMeshBuildInput in = navtest::FloorWithWall();
  Load(in);
  const std::vector<char> good = ReadFile();
  // The damages below index byte 17, cut to 40 bytes and remove 9 from the end; this guard keeps
  // them all within the file.
  ASSERT_GT(good.size(), 200u);
  NavMeshPtr reference = NavMesh::Bake(in, {});

  struct Damage {
    const char* name;
    // Takes the bytes by value, so each damage edits its own copy and the good bytes stay intact
    // for the next case.
    std::vector<char> (*apply)(std::vector<char>);
  };
  const Damage damages[] = {
      {"flipped data byte", [](std::vector<char> f) { f[f.size() / 2] ^= 0x5a; return f; }},
      {"flipped header key", [](std::vector<char> f) { f[17] ^= 1; return f; }},
      {"truncated", [](std::vector<char> f) { f.resize(f.size() - 9); return f; }},
      {"header only", [](std::vector<char> f) { f.resize(40); return f; }},
      {"shorter than a header", [](std::vector<char> f) { f.resize(12); return f; }},
      {"trailing garbage", [](std::vector<char> f) { f.insert(f.end(), 16, 'x'); return f; }},
      {"wrong magic", [](std::vector<char> f) { f[0] = 'X'; return f; }},
      {"empty file", [](std::vector<char>) { return std::vector<char>(); }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    WriteFile(d.apply(good));
    NavMeshPtr mesh;
    EXPECT_EQ(Load(in, {}, &mesh), NavMeshSource::Baked);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->polygonCount(), reference->polygonCount());
    EXPECT_EQ(mesh->CalculatePath({0, 0, -5}, {0, 0, 5}).corners,
              reference->CalculatePath({0, 0, -5}, {0, 0, 5}).corners);
    // Loaded again without touching the file: only a rewritten, valid file can be reported as a
    // cache read.
    EXPECT_EQ(Load(in), NavMeshSource::Cache) << "the rebake rewrites the file";
  }
}

// The checksum catches accidental damage; structural checks stop data that is consistent with its
// checksum but would make Detour read out of bounds.
TEST(NavTileValidation, RejectsStructurallyBrokenTileData) {
  NavMeshPtr mesh = NavMesh::Bake(navtest::FloorWithWall(), {});
  int size = 0;
  const unsigned char* data = mesh->impl().TileData(&size);
  ASSERT_TRUE(data);
  // A private copy, so that the mesh's own tile is never edited. The header pointer below points
  // into this copy, which stays unmodified, so its counts remain right while the damaged copies
  // change.
  std::vector<unsigned char> good(data, data + size);
  std::string why;
  // The intact tile must pass first; otherwise the rejections below would prove nothing about the
  // damage.
  ASSERT_TRUE(ValidateDetourTile(good.data(), size, &why)) << why;

  const dtMeshHeader* header = reinterpret_cast<const dtMeshHeader*>(good.data());
  // Polygons follow the header and the vertices, each section padded to 4 bytes. Ten vertices of
  // three floats, for example, put them 120 bytes after the end of the aligned header.
  const size_t polysAt = dtAlign4(sizeof(dtMeshHeader)) + dtAlign4(sizeof(float) * 3 * header->vertCount);
  auto polyAt = [&](std::vector<unsigned char>& d, int i) {
    return reinterpret_cast<dtPoly*>(d.data() + polysAt + sizeof(dtPoly) * i);
  };

  std::vector<unsigned char> bad = good;
  polyAt(bad, 0)->verts[1] = static_cast<unsigned short>(header->vertCount + 7);
  EXPECT_FALSE(ValidateDetourTile(bad.data(), size, &why));
  EXPECT_EQ(why, "polygon vertex out of range");

  bad = good;
  // Detour stores a neighbour as its index plus one, with 0 for none, so this value names polygon
  // polyCount + 1, past the last one at polyCount - 1.
  polyAt(bad, 0)->neis[0] = static_cast<unsigned short>(header->polyCount + 2);
  EXPECT_FALSE(ValidateDetourTile(bad.data(), size, &why));

  bad = good;
  // Detour polygons hold at most 6 vertices; a count of 9 would run past the vertex array.
  polyAt(bad, 0)->vertCount = 9;
  EXPECT_FALSE(ValidateDetourTile(bad.data(), size, &why));

  bad = good;
  // One polygon more than the data holds, so the sizes that follow from the header no longer add
  // up to the tile's size.
  reinterpret_cast<dtMeshHeader*>(bad.data())->polyCount += 1;
  EXPECT_FALSE(ValidateDetourTile(bad.data(), size, &why));

  bad = good;
  // Element 4 is the y of the second vertex.
  reinterpret_cast<float*>(bad.data() + dtAlign4(sizeof(dtMeshHeader)))[4] = std::nanf("");
  EXPECT_FALSE(ValidateDetourTile(bad.data(), size, &why));

  EXPECT_FALSE(ValidateDetourTile(good.data(), size - 4, &why));
}

}  // namespace
}  // namespace fl
