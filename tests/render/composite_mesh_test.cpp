// Composite meshes from content/meshes/: merged in place of the child objects they replace,
// their bounds and vertex colours, and bad files refused with the file and the field named.
#include <gtest/gtest.h>

#include "platform/core/scene.h"
#include "platform/render/composite_mesh.h"
#include "platform/render/mesh_renderer.h"
#include "tests/render/render_fixture.h"

namespace fl::test {
namespace {

// One vertex as the shaders see it: world position, world normal and colour (material x vertex).
struct DrawnVertex {
  Vector3 position, normal;
  Color color;
};

class CompositeMeshes : public RenderEngineTest {
 protected:
  // The body runs after dir has been constructed, although dir is declared last, so its path can
  // be used here.
  CompositeMeshes() { engine.scenes().SetContentRoot((dir.path / "content").string()); }

  // Gathers the scene and writes one entry per index, so a vertex shared by several triangles
  // appears several times. Several child meshes and one merged mesh thus become flat lists that
  // can be compared entry by entry, provided their parts come in the same order.
  std::vector<DrawnVertex> Drawn() {
    FrameScene scene;
    render->GatherScene(scene, false);
    std::vector<DrawnVertex> out;
    for (const DrawItem& d : scene.draws) {
      const MeshData& m = d.mesh->data();
      const Matrix4x4& w = d.localToWorld;
      for (uint32_t i : m.indices) {
        // A mesh without vertex colours counts as white. Child objects then take their colour from
        // the material alone, and a merged mesh with a white material takes it from its vertices.
        Color vc = i < m.colors.size() ? m.colors[i] : Color::White();
        Color mc = d.material->color;
        out.push_back({w.MultiplyPoint3x4(m.positions[i]), TransformNormal(w, m.normals[i]),
                       {mc.r * vc.r, mc.g * vc.g, mc.b * vc.b, mc.a * vc.a}});
      }
    }
    return out;
  }

  // The vertex shader's normal transform: rotation with each axis' squared scale divided out.
  static Vector3 TransformNormal(const Matrix4x4& w, Vector3 n) {
    float s[3];
    // Row c of the matrix is the object's axis c in world space, so the sum of its squares is that
    // axis' scale squared. No axis may have scale 0, as the next line divides by this.
    for (int c = 0; c < 3; ++c) s[c] = w.m[c][0] * w.m[c][0] + w.m[c][1] * w.m[c][1] + w.m[c][2] * w.m[c][2];
    // The matrix multiplies the scale in once, so dividing by its square leaves the inverse scale
    // that normals need. With scale (2, 1, 1), the direction (1, 1, 0) becomes (0.25, 1, 0), then
    // (0.5, 1, 0) through the matrix, and is then brought to unit length.
    return w.MultiplyVector({n.x / s[0], n.y / s[1], n.z / s[2]}).Normalized();
  }

  // Returns null, with the reason in error, when the file is refused.
  std::shared_ptr<Mesh> Load(const std::string& name, std::string& error) {
    return render->LoadMeshAsset(engine, name, error);
  }

  ScratchDir dir;
};

// The soldier's head, helmet and a turned barrel as child objects of a posed, scaled body part,
// and the same numbers as one composite mesh on the part itself.
constexpr const char* kPartPose = R"("position": [1, 2, 3], "rotation": [10, 30, -5], "scale": 1.5)";
// Listed in the same order as the parts in kMeshFile, since the test compares vertex by vertex.
// Here the colours are materials.
constexpr const char* kChildren = R"([
  {"name": "HeadBox", "position": [0, 0.12, 0], "scale": [0.22, 0.25, 0.23],
   "components": [{"type": "MeshRenderer", "mesh": "Cube", "material": "#c68e62"}]},
  {"name": "Helmet", "position": [0, 0.24, -0.005], "scale": [0.3, 0.2, 0.32],
   "components": [{"type": "MeshRenderer", "mesh": "Sphere", "material": "#3f4b2e"}]},
  {"name": "Barrel", "position": [0, 0.02, 0.42], "rotation": [90, 20, 12], "scale": [0.03, 0.18, 0.03],
   "components": [{"type": "MeshRenderer", "mesh": "Cylinder", "material": "#111111"}]}])";
// Positions, rotations and scales must stay equal to those in kChildren. The colours become vertex
// colours.
constexpr const char* kMeshFile = R"({"parts": [
  {"name": "HeadBox", "primitive": "Cube", "position": [0, 0.12, 0], "scale": [0.22, 0.25, 0.23], "color": "#c68e62"},
  {"name": "Helmet", "primitive": "Sphere", "position": [0, 0.24, -0.005], "scale": [0.3, 0.2, 0.32], "color": "#3f4b2e"},
  {"name": "Barrel", "primitive": "Cylinder", "position": [0, 0.02, 0.42], "rotation": [90, 20, 12],
   "scale": [0.03, 0.18, 0.03], "color": "#111111"}]})";

TEST_F(CompositeMeshes, DrawTheSameVerticesNormalsAndColoursAsTheChildObjectsTheyReplace) {
  dir.Write("content/scenes/Children.json", std::string(R"({"objects": [{"name": "Head", )") + kPartPose +
                                                R"(, "children": )" + kChildren + "}]}");
  // The white material leaves the vertex colours as they are, since the two are multiplied. The
  // object has the same pose as in the first scene, so the merged mesh has to reproduce the part
  // transforms by itself.
  dir.Write("content/scenes/Merged.json", std::string(R"({"objects": [{"name": "Head", )") + kPartPose +
                                              R"(, "components": [{"type": "MeshRenderer", "mesh": "Head",
                                                   "material": "#ffffff"}]}]})");
  dir.Write("content/meshes/Head.json", kMeshFile);
  std::string error;
  ASSERT_TRUE(engine.scenes().LoadNow("Children", &error)) << error;
  // Holds plain values and no pointers into the scene, so it stays usable after the next load
  // replaces that scene.
  std::vector<DrawnVertex> children = Drawn();
  ASSERT_TRUE(engine.scenes().LoadNow("Merged", &error)) << error;
  std::vector<DrawnVertex> merged = Drawn();

  ASSERT_EQ(children.size(), merged.size());
  for (size_t i = 0; i < children.size(); ++i) {
    SCOPED_TRACE("vertex " + std::to_string(i));
    // Close and not equal: the merged mesh has its part transforms worked into the vertices, so
    // the float rounding falls differently than with one matrix per child.
    EXPECT_LT(Vector3::Distance(children[i].position, merged[i].position), 1e-5f);
    EXPECT_LT(Vector3::Distance(children[i].normal, merged[i].normal), 1e-4f);
    EXPECT_NEAR(children[i].color.r, merged[i].color.r, 1e-6f);
    EXPECT_NEAR(children[i].color.g, merged[i].color.g, 1e-6f);
    EXPECT_NEAR(children[i].color.b, merged[i].color.b, 1e-6f);
    EXPECT_NEAR(children[i].color.a, merged[i].color.a, 1e-6f);
  }
}

TEST_F(CompositeMeshes, BoundsEnclosePlacedPartsAndEachPartsVerticesTakeItsColour) {
  // The parts cover the different ways to write a field: colour as hex, left out, or as a list
  // with alpha, and scale as a vector or as one number for all axes.
  dir.Write("content/meshes/Pair.json", R"({"parts": [
    {"primitive": "Cube", "position": [-1, 0, 0], "scale": [2, 1, 1], "color": "#ff0000"},
    {"primitive": "Cube", "position": [3, 0.5, 0], "rotation": [0, 90, 0], "scale": [4, 1, 1]},
    {"primitive": "Cube", "position": [0, 0, 0], "scale": 0.5, "color": [0, 0, 1, 0.5]}]})");
  std::string error;
  auto mesh = Load("Pair", error);
  ASSERT_NE(mesh, nullptr) << error;
  EXPECT_EQ(render->FindMesh("Pair"), mesh) << "registered in the library under its name";
  EXPECT_EQ(Load("Pair", error), mesh) << "loaded once";

  const Bounds& b = mesh->bounds();
  // The first cube spans x -2..0; the second, turned to lie along Z, x 2.5..3.5 and z -2..2.
  EXPECT_NEAR(b.min.x, -2, 1e-5f);
  EXPECT_NEAR(b.max.x, 3.5f, 1e-5f);
  // The lowest point comes from the first cube, of height 1 around y 0, and the highest from the
  // second, 0.5 + 0.5 = 1. The small third cube reaches 0.25 from the origin and adds nothing to
  // the bounds.
  EXPECT_NEAR(b.min.y, -0.5f, 1e-5f);
  EXPECT_NEAR(b.max.y, 1, 1e-5f);
  EXPECT_NEAR(b.min.z, -2, 1e-5f);
  EXPECT_NEAR(b.max.z, 2, 1e-5f);

  const MeshData& d = mesh->data();
  // Parts are appended whole and in file order, so part p owns the vertices from p * cube up to (p
  // + 1) * cube.
  const int cube = Primitives::Cube().vertexCount();
  ASSERT_EQ(d.vertexCount(), 3 * cube);
  ASSERT_EQ(d.colors.size(), d.positions.size());
  ASSERT_EQ(d.normals.size(), d.positions.size());
  EXPECT_EQ(d.triangleCount(), 3 * Primitives::Cube().triangleCount());
  // The second part names no colour and so gets white. The third keeps the alpha from its list.
  const Color expected[] = {{1, 0, 0, 1}, Color::White(), {0, 0, 1, 0.5f}};
  for (int part = 0; part < 3; ++part)
    for (int v = part * cube; v < (part + 1) * cube; ++v) {
      ASSERT_EQ(d.colors[v], expected[part]) << "part " << part << ", vertex " << v;
      // Normals must have unit length again after the uneven scale, such as 4 by 1 by 1 for the
      // second cube.
      ASSERT_NEAR(d.normals[v].Magnitude(), 1, 1e-5f);
    }
  // Indices count from the start of each part's own mesh and have to be shifted by the vertices
  // placed before it. A shift that is too large would point past the end.
  for (uint32_t i : d.indices) ASSERT_LT(i, static_cast<uint32_t>(d.vertexCount()));
}

TEST_F(CompositeMeshes, BadFilesAreRefusedNamingTheFileAndTheField) {
  std::string manyParts = R"({"parts": [)";
  // The <= adds one part more than the limit, 257 for a limit of 256, which is the smallest count
  // that must be refused.
  for (size_t i = 0; i <= kMaxCompositeMeshParts; ++i) manyParts += std::string(i ? ", " : "") + R"({"primitive": "Cube"})";
  manyParts += "]}";
  struct Case {
    // Labels the case in the trace of a failed check.
    const char* what;
    std::string text;
    // A piece that the error must contain, not its whole text.
    const char* message;
  } cases[] = {
      {"not JSON", R"({"parts": [)", "Broken.json"},
      {"not an object", R"([1, 2])", "expected an object with \"parts\""},
      {"no parts", R"({})", "parts: expected a list of at least one part"},
      {"empty parts", R"({"parts": []})", "parts: expected a list of at least one part"},
      {"unknown top key", R"({"parts": [{"primitive": "Cube"}], "lod": 2})", "unknown mesh key \"lod\""},
      {"part not an object", R"({"parts": ["Cube"]})", "parts[0]: expected a part object"},
      {"unknown part key", R"({"parts": [{"primitive": "Cube"}, {"primitive": "Cube", "colour": "#ffffff"}]})",
       "parts[1]: unknown part key \"colour\""},
      {"unknown primitive", R"({"parts": [{"name": "Pot", "primitive": "Teapot"}]})",
       "parts[0] (Pot).primitive: unknown primitive \"Teapot\""},
      {"registered mesh that is no primitive", R"({"parts": [{"primitive": "Pair"}]})",
       "parts[0].primitive: unknown primitive \"Pair\""},
      {"no primitive", R"({"parts": [{"position": [0, 1, 0]}]})", "parts[0].primitive: missing"},
      {"position of two numbers", R"({"parts": [{"primitive": "Cube", "position": [0, 1]}]})",
       "parts[0].position: expected a vector"},
      {"position far away", R"({"parts": [{"primitive": "Cube", "position": [0, 1e9, 0]}]})",
       "parts[0].position: out of range"},
      {"scale beyond a float", R"({"parts": [{"primitive": "Cube", "scale": 1e39}]})", "parts[0].scale: out of range"},
      {"scale a string", R"({"parts": [{"primitive": "Cube", "scale": "big"}]})",
       "parts[0].scale: expected a number or a vector"},
      {"rotation a number", R"({"parts": [{"primitive": "Cube", "rotation": 90}]})", "parts[0].rotation: expected a rotation"},
      {"bad colour", R"({"parts": [{"primitive": "Cube", "color": "#12345"}]})", "parts[0].color: expected a colour"},
      {"name a number", R"({"parts": [{"primitive": "Cube", "name": 3}]})", "parts[0].name: expected a string"},
      {"too many parts", manyParts, "257 parts, more than the 256"},
  };
  // Puts a real mesh into the library under this name, so the case that uses it shows that parts
  // accept primitives and not just any registered mesh.
  render->RegisterMesh("Pair", Primitives::Cube());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases rewrite one and the same file, so cached content is dropped to have the new text
    // read.
    engine.scenes().ClearCache();
    dir.Write("content/meshes/Broken.json", c.text);
    // Fresh for each case, so a message left from the one before cannot satisfy the checks.
    std::string error;
    EXPECT_EQ(Load("Broken", error), nullptr);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_NE(error.find("meshes/Broken.json"), std::string::npos) << error;
    // The name must stay unknown after the failure, with no partly built mesh left in the library.
    EXPECT_EQ(render->FindMesh("Broken"), nullptr) << "nothing is registered";
  }
}

TEST_F(CompositeMeshes, ScenesNamingAMissingOrBadMeshFailToLoadAndNamesStayInTheirFolder) {
  dir.Write("content/meshes/Bad.json", R"({"parts": [{"primitive": "Cube", "scale": "big"}]})");
  // A valid mesh file, so a refusal of ../outside comes from the name and not from the contents.
  dir.Write("content/outside.json", R"({"parts": [{"primitive": "Cube"}]})");
  // Writes a scene with one object that uses the given mesh. The name goes into the JSON as it is,
  // so it must not contain quotes or backslashes.
  auto scene = [&](const std::string& name, const std::string& mesh) {
    dir.Write("content/scenes/" + name + ".json",
              R"({"objects": [{"name": "X", "components": [{"type": "MeshRenderer", "mesh": ")" + mesh + R"("}]}]})");
  };
  scene("UsesBad", "Bad");
  scene("UsesMissing", "Nothing");
  scene("UsesOutside", "../outside");
  std::string error;
  EXPECT_FALSE(engine.scenes().LoadNow("UsesBad", &error));
  // The error carries the whole chain: the scene that was loading, then the mesh file and the
  // field in it that stopped the load.
  EXPECT_NE(error.find("UsesBad.json"), std::string::npos) << error;
  EXPECT_NE(error.find("meshes/Bad.json: parts[0].scale"), std::string::npos) << error;
  EXPECT_FALSE(engine.scenes().LoadNow("UsesMissing", &error));
  EXPECT_NE(error.find("unknown mesh \"Nothing\""), std::string::npos) << error;
  EXPECT_FALSE(engine.scenes().LoadNow("UsesOutside", &error));
  EXPECT_NE(error.find("bad mesh name \"../outside\""), std::string::npos) << error;
  EXPECT_EQ(render->FindMesh("../outside"), nullptr);
}

}  // namespace
}  // namespace fl::test
