/*
 * Builds one mesh out of posed, coloured primitives described by a Value tree.
 * CompositeMeshFromValue checks the outer object, then gives each part to a PartReader, which
 * validates its keys and appends the primitive to a shared MeshData. The first mistake stops the
 * work with a message naming the part and field, and the caller's mesh is replaced only when every
 * part has succeeded.
 */
#include "platform/render/composite_mesh.h"

#include <cmath>
#include <filesystem>

#include "platform/core/registry.h"

namespace fl {

// The match is exact, including case: "cube" is not a primitive name. The unknown primitive
// message in PartReader spells out the same six names and has to be kept in step.
bool IsPrimitiveMeshName(std::string_view name) {
  for (std::string_view known : {"Cube", "Sphere", "Capsule", "Cylinder", "Plane", "Quad"})
    if (name == known) return true;
  return false;
}

namespace {

// The limit itself is allowed. The finite test turns away NaN and infinity; zero and negative
// values pass, also when this checks a scale.
bool WithinExtent(Vector3 v) {
  auto ok = [](float f) { return std::isfinite(f) && std::fabs(f) <= kMaxCompositeMeshExtent; };
  return ok(v.x) && ok(v.y) && ok(v.z);
}

// Serves a single part, because Read extends `where` with the part's name. It borrows the
// primitive lookup and the error string, which must both outlive it.
struct PartReader {
  const PrimitiveMeshes& primitives;
  std::string& error;
  std::string where;  // "parts[2]" or "parts[2] (Helmet)"

  bool Fail(const std::string& field, const std::string& message) {
    error = where + (field.empty() ? "" : "." + field) + ": " + message;
    return false;
  }

  bool Read(const Value& part, MeshData& out) {
    if (!part.IsObject()) return Fail("", "expected a part object, got " + DescribeValue(part));
    // Looked up ahead of the loop so that errors carry the name wherever the key stands in the
    // object. A name that is not a string is reported by the loop.
    if (const Value* n = part.Find("name"); n && n->IsString()) where += " (" + n->AsString() + ")";
    const MeshData* primitive = nullptr;
    Vector3 position{}, scale{1, 1, 1};
    Quaternion rotation = Quaternion::Identity();
    Color color = Color::White();
    FieldContext ctx;
    for (const auto& [key, value] : part.AsObject()) {
      if (key == "name") {
        if (!value.IsString()) return Fail(key, "expected a string, got " + DescribeValue(value));
      } else if (key == "primitive") {
        if (!value.IsString()) return Fail(key, "expected a primitive name, got " + DescribeValue(value));
        primitive = primitives(value.AsString());
        if (!primitive)
          return Fail(key, "unknown primitive \"" + value.AsString() +
                               "\" (Cube, Sphere, Capsule, Cylinder, Plane or Quad)");
      } else if (key == "position") {
        if (!FieldCodec<Vector3>::Read(value, position, ctx)) return Fail(key, ctx.error);
        if (!WithinExtent(position)) return Fail(key, "out of range (at most 1000 m from the origin)");
      } else if (key == "rotation") {
        if (!FieldCodec<Quaternion>::Read(value, rotation, ctx)) return Fail(key, ctx.error);
        if (!std::isfinite(rotation.x) || !std::isfinite(rotation.y) || !std::isfinite(rotation.z) ||
            !std::isfinite(rotation.w))
          return Fail(key, "not a finite rotation");
      } else if (key == "scale") {
        // A single number scales all axes alike: 2 becomes (2, 2, 2).
        if (value.IsNumber()) {
          float s = static_cast<float>(value.AsNumber());
          scale = {s, s, s};
        } else if (!FieldCodec<Vector3>::Read(value, scale, ctx)) {
          return Fail(key, "expected a number or a vector [x, y, z], got " + DescribeValue(value));
        }
        if (!WithinExtent(scale)) return Fail(key, "out of range (at most 1000)");
      } else if (key == "color") {
        if (!FieldCodec<Color>::Read(value, color, ctx)) return Fail(key, ctx.error);
      } else {
        return Fail("", "unknown part key \"" + key + "\"");
      }
    }
    if (!primitive) return Fail("primitive", "missing (every part names its primitive)");
    // Placed as a child object with this pose is: the same matrix the transform would compose.
    size_t first = out.positions.size();
    out.Append(*primitive, Matrix4x4::TRS(position, rotation, scale));
    // Brings the list to one colour per vertex whether or not Append added any; the part's colour
    // then replaces them for the new vertices.
    out.colors.resize(out.positions.size(), Color::White());
    for (size_t i = first; i < out.colors.size(); ++i) out.colors[i] = color;
    return true;
  }
};

}  // namespace

bool CompositeMeshFromValue(const Value& desc, const PrimitiveMeshes& primitives, MeshData& out,
                            std::string& error) {
  if (!desc.IsObject()) {
    error = "expected an object with \"parts\", got " + DescribeValue(desc);
    return false;
  }
  const Value* parts = nullptr;
  for (const auto& [key, value] : desc.AsObject()) {
    if (key != "parts") {
      error = "unknown mesh key \"" + key + "\" (a mesh file holds \"parts\")";
      return false;
    }
    parts = &value;
  }
  // The null test has to come first, as `parts` is still unset when the object has no keys at all.
  if (!parts || !parts->IsArray() || parts->AsArray().empty()) {
    error = "parts: expected a list of at least one part, got " + (parts ? DescribeValue(*parts) : "nothing");
    return false;
  }
  if (parts->AsArray().size() > kMaxCompositeMeshParts) {
    error = "parts: " + std::to_string(parts->AsArray().size()) + " parts, more than the " +
            std::to_string(kMaxCompositeMeshParts) + " a mesh may have";
    return false;
  }
  // Parts collect here, so a failure halfway leaves `out` as it was.
  MeshData merged;
  const auto& list = parts->AsArray();
  for (size_t i = 0; i < list.size(); ++i) {
    PartReader reader{primitives, error, "parts[" + std::to_string(i) + "]"};
    if (!reader.Read(list[i], merged)) return false;
  }
  out = std::move(merged);
  return true;
}

}  // namespace fl
