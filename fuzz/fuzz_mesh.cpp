// The composite mesh reader: the input is read as a mesh file and merged from the primitives.
#include "fuzz/fuzz_util.h"
#include "platform/core/scene.h"
#include "platform/render/composite_mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fl::fuzz::ScratchDir();  // quiet log
  // Static, so the six meshes are built on the first input and reused by later ones; the lambda
  // reaches them without a capture, and the pointers it returns stay valid between inputs.
  static const fl::MeshData cube = fl::Primitives::Cube(), sphere = fl::Primitives::Sphere(),
                            capsule = fl::Primitives::Capsule(), cylinder = fl::Primitives::Cylinder(),
                            plane = fl::Primitives::Plane(), quad = fl::Primitives::Quad();
  auto primitives = [](std::string_view name) -> const fl::MeshData* {
    if (name == "Cube") return &cube;
    if (name == "Sphere") return &sphere;
    if (name == "Capsule") return &capsule;
    if (name == "Cylinder") return &cylinder;
    if (name == "Plane") return &plane;
    if (name == "Quad") return &quad;
    // A name outside these six, including one that differs only in case, gives null.
    return nullptr;
  };
  std::string error;
  auto doc = fl::ParseJson(fl::fuzz::AsText(data, size), error);
  if (!doc) return 0;
  fl::MeshData out;
  // The result and error text are ignored, because a rejected document is an ordinary outcome
  // here.
  fl::CompositeMeshFromValue(*doc, primitives, out, error);
  return 0;
}
