// Terrain: the splat-weight lookup under a world point that footsteps use, the dominant layer,
// heights, painting layers from the shape, and the Terrain component's placement in the world.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/core/scene.h"
#include "platform/render/camera.h"
#include "platform/render/terrain.h"
#include "tests/render/render_fixture.h"

namespace fl {
namespace {

// A 100 m x 100 m terrain with a 4 x 4 splat map whose cells each favour one of 3 layers.
TerrainData FourByFour() {
  TerrainData d;
  d.SetSize({100, 10, 100});
  d.SetLayers({{"grass"}, {"rock"}, {"sand"}});
  // Set before the weights, because SetAlphas addresses a cell of this grid and takes one weight
  // per layer. Each cell covers 25 m x 25 m.
  d.SetAlphamapResolution(4, 4);
  for (int z = 0; z < 4; ++z)
    for (int x = 0; x < 4; ++x) {
      // The favoured layer cycles along the diagonals, so neighbouring cells always differ: cell
      // (1, 0) gives 1 and cell (2, 1) gives 0. The weights add up to 1.
      int main = (x + z) % 3;
      std::vector<float> w = {0.1f, 0.1f, 0.1f};
      w[main] = 0.8f;
      d.SetAlphas(x, z, w);
    }
  return d;
}

TEST(TerrainData, WeightsComeFromTheCellUnderThePoint) {
  TerrainData d = FourByFour();
  struct Case {
    const char* what;
    float x, z;
    int cellX, cellZ;
  };
  // The cell is the coordinate divided by 25, rounded down and held to 0..3. So 60 falls in cell
  // 2, while 100 would be cell 4 and is pulled back to 3.
  const Case cases[] = {
      {"first cell", 1, 1, 0, 0},
      {"just before a cell border", 24.99f, 0, 0, 0},
      {"on a cell border", 25, 0, 1, 0},
      {"middle", 60, 30, 2, 1},
      {"far corner", 99.9f, 99.9f, 3, 3},
      {"exactly on the far edge", 100, 100, 3, 3},
      {"outside, before the terrain", -20, -5, 0, 0},
      {"outside, beyond the terrain", 250, 40, 3, 1},
  };
  for (const Case& c : cases) {
    std::vector<float> w = d.LayerAt(c.x, c.z);
    ASSERT_EQ(w.size(), 3u) << c.what;
    int expected = (c.cellX + c.cellZ) % 3;
    EXPECT_FLOAT_EQ(w[expected], 0.8f) << c.what;
    EXPECT_EQ(d.DominantLayerAt(c.x, c.z), expected) << c.what;
  }
}

TEST(TerrainData, DominantLayerTakesTheFirstOfEqualWeightsAndZeroWhenNoneIsSet) {
  TerrainData d;
  d.SetLayers({{"a"}, {"b"}, {"c"}});
  d.SetAlphamapResolution(2, 1);
  // The second and third layers tie. Only a strictly larger weight may replace the best one so
  // far, otherwise the result would be 2.
  d.SetAlphas(0, 0, {0, 0.5f, 0.5f});
  // With no weight at all the answer is still a valid layer index, 0.
  d.SetAlphas(1, 0, {0, 0, 0});
  EXPECT_EQ(d.DominantLayerAt(10, 10), 1);
  // The size is left at its default, so this relies on x = 10 falling in the first of the two
  // cells and x = 90 in the second.
  EXPECT_EQ(d.DominantLayerAt(90, 10), 0);
}

TEST(TerrainData, NewLayersStartFullyOnTheFirstAndFourAreTheMost) {
  TerrainData d;
  d.SetLayers({{"a"}, {"b"}, {"c"}, {"d"}, {"e"}});
  // The fifth layer is dropped, which is why the weights below have four entries.
  EXPECT_EQ(d.layerCount(), TerrainData::kMaxLayers);
  EXPECT_EQ(d.LayerAt(50, 50), (std::vector<float>{1, 0, 0, 0}));
}

TEST(TerrainData, HeightsInterpolateBetweenSamples) {
  TerrainData d;
  d.SetSize({10, 20, 10});
  d.SetHeightmapResolution(3);  // samples every 5 m
  // Stored heights are fractions of the terrain's height: 0.5 of 20 m is 10 m.
  d.SetHeight(1, 1, 0.5f);      // a 10 m bump in the middle
  EXPECT_NEAR(d.SampleHeight(5, 5), 10, 1e-4);
  // Halfway between a sample at 0 and the bump at 10 m, so linear interpolation gives 5 m.
  EXPECT_NEAR(d.SampleHeight(2.5f, 5), 5, 1e-4);
  EXPECT_NEAR(d.SampleHeight(0, 0), 0, 1e-6);
  Vector3 n = d.SampleNormal(2.5f, 5);
  EXPECT_LT(n.x, 0) << "the slope rising towards +X faces -X";
  uint64_t before = d.version();
  d.SetHeights(0, 0, {});
  // The version has to grow on every call, because a reader that compares versions would otherwise
  // miss the refresh.
  EXPECT_GT(d.version(), before) << "even an empty block refreshes the terrain";
}

class TerrainComponent : public test::RenderEngineTest {
 protected:
  // An inactive terrain object so that fields are set before its data is built.
  Terrain* NewTerrain(Vector3 at) {
    SceneObject* o = engine.CreateObject("Terrain");
    o->SetActive(false);
    o->transform().SetPosition(at);
    return o->AddComponent<Terrain>();
  }
};

TEST_F(TerrainComponent, GridSizesFromContentAreBounded) {
  Terrain* t = NewTerrain({0, 0, 0});
  const TypeInfo* type = t->type();
  ASSERT_NE(type, nullptr);
  struct Case {
    const char* field;
    // A double, so that 1e300, which fits no integer type, can be tried as well.
    double value;
    bool accepted;
  };
  // Both sides of each limit are tried. The height map counts samples, one more than the gaps
  // between them, so it goes up to 4097 where the splat map stops at 4096.
  const Case cases[] = {
      {"heightmapResolution", 100000, false},  {"heightmapResolution", 2147483647, false},
      {"heightmapResolution", 1, false},       {"heightmapResolution", 4097, true},
      {"alphamapResolution", 100000, false},   {"alphamapResolution", 0, false},
      {"alphamapResolution", 4096, true},      {"alphamapResolution", 1e300, false},
  };
  for (const Case& c : cases) {
    // A new context for every case, so that an error left by an earlier one cannot satisfy the
    // message check.
    FieldContext ctx;
    ctx.engine = &engine;
    bool ok = type->FindField(c.field)->read(t, Value(c.value), ctx);
    EXPECT_EQ(ok, c.accepted) << c.field << " " << c.value;
    if (!ok) {
      // Two wordings are accepted, as a value may break the field's own bounds or not fit the
      // number type at all.
      EXPECT_TRUE(ctx.error.find("must be from") != std::string::npos ||
                  ctx.error.find("out of range") != std::string::npos)
          << ctx.error;
    }
  }
  // The data itself never allocates past the bounds, whoever asks.
  TerrainData d;
  // Unlike the field readers, which refuse such values, the setters quietly clamp them to the
  // maximum.
  d.SetHeightmapResolution(2147483647);
  d.SetAlphamapResolution(100000, 100000);
  EXPECT_EQ(d.heightmapResolution(), TerrainData::kMaxHeightmapResolution);
  EXPECT_EQ(d.alphamapWidth(), TerrainData::kMaxAlphamapResolution);
}

TEST_F(TerrainComponent, CheckContentFindsABadLayerTextureName) {
  namespace fs = std::filesystem;
  // The process id keeps test programs running at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("fl_terrain_check_" + std::to_string(::getpid()));
  fs::create_directories(dir / "scenes");
  fs::create_directories(dir / "templates");
  // The unnamed stream is destroyed at the end of this statement, which writes out and closes the
  // file before CheckAll reads it.
  std::ofstream(dir / "scenes" / "Field.json") << R"({"objects": [{"name": "Ground", "components": [
    {"type": "Terrain", "layers": [{"texture": "terrain_grass"}, {"texture": "../../../outside"}]}]}]})";
  engine.scenes().SetContentRoot(dir.string());
  std::vector<std::string> problems = engine.scenes().CheckAll();
  // Cleared away before the checks, because a failing ASSERT leaves the test at once and would
  // skip the removal.
  fs::remove_all(dir);
  // Exactly one problem, so the plain name of the first layer passes.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("Field.json: \"/Ground\" (Terrain): bad layer texture name \"../../../outside\""),
            std::string::npos)
      << problems[0];
}

TEST(TerrainData, FarAndNotANumberPointsReadTheEdges) {
  TerrainData d = FourByFour();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // In C++, converting a NaN or an out-of-range float to an integer is undefined, so the lookups
  // have to settle on an edge before they compute an index.
  for (float far : {1e30f, -1e30f, std::numeric_limits<float>::infinity(), nan}) {
    EXPECT_EQ(d.LayerAt(far, far).size(), 3u);
    EXPECT_TRUE(std::isfinite(d.SampleHeight(far, far))) << far;
  }
  EXPECT_EQ(d.LayerAt(1e30f, 1e30f), d.LayerAt(99.9f, 99.9f));
  // NaN fails every comparison, so it needs a fixed outcome of its own: the first cell.
  EXPECT_EQ(d.LayerAt(nan, nan), d.LayerAt(0, 0));
}

TEST_F(TerrainComponent, QueriesTakeWorldPointsRelativeToTheTerrainsPosition) {
  Terrain* t = NewTerrain({100, 5, -50});
  t->size = {40, 10, 40};
  t->layers = {{"grass"}, {"rock"}};
  t->alphamapResolution = 2;
  t->object().SetActive(true);
  // Done after activation, because the component builds its data from the fields at that point.
  t->terrainData().SetAlphas(1, 0, {0, 1});  // the +X, -Z quarter is rock
  // Each cell is 20 m wide. The point becomes (130 - 100, -40 + 50) = (30, 10) on the terrain,
  // which is cell (1, 0), the rock one.
  EXPECT_EQ(t->DominantLayerAt({130, 0, -40}), 1);
  EXPECT_EQ(t->DominantLayerAt({110, 0, -40}), 0);
  EXPECT_EQ(t->DominantLayerAt({130, 0, -20}), 0);
  // The y of the query, 99, plays no part; the result is a world height, so it includes the
  // terrain's own 5 m.
  EXPECT_NEAR(t->SampleHeight({120, 99, -30}), 5, 1e-5) << "flat ground at the terrain's height";
  EXPECT_EQ(Terrain::activeTerrain(engine), t);
  t->SetEnabled(false);
  EXPECT_EQ(Terrain::activeTerrain(engine), nullptr);
}

TEST_F(TerrainComponent, SlopesArePaintedWithTheSecondLayer) {
  // A height map that is flat on its left half and climbs steeply on its right half.
  auto ramp = render->CreateTexture("ramp", 64, 2);
  for (int x = 0; x < 64; ++x) {
    // Column 32 gives 0 and column 63 gives 31 / 31 = 1, so the right half climbs the full range.
    float h = x < 32 ? 0.0f : (x - 32) / 31.0f;
    // Both rows get the same value, so the height changes along x only.
    for (int y = 0; y < 2; ++y) ramp->SetPixel(x, y, {h, h, h, 1});
  }
  Terrain* t = NewTerrain({});
  t->size = {100, 80, 100};
  t->layers = {{"grass"}, {"rock"}};
  t->heightmap = {"ramp", ramp};
  t->object().SetActive(true);
  EXPECT_EQ(t->DominantLayerAt({20, 0, 50}), 0);
  // The right half rises 80 m over roughly 50 m, a slope of nearly 60 degrees, and no weights were
  // painted by hand.
  EXPECT_EQ(t->DominantLayerAt({80, 0, 50}), 1);
  EXPECT_GT(t->SampleHeight({99, 0, 50}), 70);
}

TEST_F(TerrainComponent, DrawsAsOneTerrainItem) {
  engine.CreateObject("Cam")->AddComponent<Camera>()->transform().SetPosition({50, 20, -30});
  Terrain* t = NewTerrain({});
  t->hillHeight = 0.3f;
  t->layers = {{"grass"}, {"rock"}, {"dirt"}, {"sand"}};
  t->object().SetActive(true);
  Step();
  // Four layers and the whole ground still count as a single item.
  EXPECT_EQ(render->stats().visibleItems, 1);
}

}  // namespace
}  // namespace fl
