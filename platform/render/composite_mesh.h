// Composite meshes: one mesh merged from coloured primitives, described by a content file.
//
// Contract:
// - A file "<content>/meshes/<name>.json" describes the mesh <name>:
//     { "parts": [ { "name": "Helmet", "primitive": "Sphere", "position": [x, y, z],
//                    "rotation": [pitch, yaw, roll], "scale": s or [x, y, z], "color": "#rrggbb" } ] }
//   "primitive" is required (Cube, Sphere, Capsule, Cylinder, Plane, Quad, at their unit sizes);
//   the rest defaults to the origin, no rotation, scale 1 and white. "name" only labels the part
//   in messages. A part is placed exactly as a child object with that pose would be, so a mesh
//   made from an object's mesh-only children, drawn on that object, covers the same pixels.
// - Each part's colour becomes the vertex colour of its vertices. The shaders multiply material
//   colour, texture and vertex colour, so a white material shows the parts in their colours.
// - A bad description (not an object, no parts, more than kMaxCompositeMeshParts, an unknown key
//   or primitive, a value of the wrong kind, a coordinate beyond kMaxCompositeMeshExtent) gives
//   false and a message naming the field ("parts[2].scale: ..."); nothing is built.
// - The render system loads these files when a scene first names the mesh
//   (RenderSystem::LoadMeshAsset) and keeps the result in its asset library under that name.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/core/value.h"
#include "platform/render/mesh.h"

namespace fl {

constexpr size_t kMaxCompositeMeshParts = 256;
constexpr float kMaxCompositeMeshExtent = 1000;  // metres, for positions and scales

// True for the names of the built-in primitives (Cube, Sphere, Capsule, Cylinder, Plane, Quad).
bool IsPrimitiveMeshName(std::string_view name);

// The unit mesh of a primitive by name, or nullptr for an unknown name.
using PrimitiveMeshes = std::function<const MeshData*(std::string_view name)>;

// Merges the parts of `desc` into `out` (replacing what it held). False with `error` on a bad
// description.
bool CompositeMeshFromValue(const Value& desc, const PrimitiveMeshes& primitives, MeshData& out,
                            std::string& error);

}  // namespace fl
