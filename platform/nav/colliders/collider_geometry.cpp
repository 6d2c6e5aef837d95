// The navigation bake's geometry from the scene's physics colliders: every enabled, non-trigger
// collider on an object marked static, on one of the scene's walkable layers. Boxes, spheres and
// capsules go in as solid boxes (their bounds), meshes and terrains as surfaces.
#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/services.h"
#include "platform/nav/navigation_system.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/sphere_collider.h"
#include "platform/physics/terrain_collider.h"

namespace fl {
namespace {

Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// Geometry further out than this (or not a number) cannot be baked: it would stretch the single
// tile past its cell limit or overflow its grid. Such a collider is left out, with an error
// naming it.
constexpr float kMaxBakeCoordinate = 100000.0f;  // metres from the origin

bool WithinBakeExtent(const NavMeshBuildInput& input, size_t firstVertex) {
  for (size_t i = firstVertex; i < input.vertices.size(); ++i) {
    const Vector3& v = input.vertices[i];
    if (!(std::fabs(v.x) <= kMaxBakeCoordinate && std::fabs(v.y) <= kMaxBakeCoordinate &&
          std::fabs(v.z) <= kMaxBakeCoordinate))
      return false;
  }
  return true;
}

// Drops what AddColliders appended since the marks.
void TakeBack(NavMeshBuildInput& input, size_t vertices, size_t indices, size_t areas, size_t solids) {
  input.vertices.resize(vertices);
  input.indices.resize(indices);
  input.areas.resize(std::min(input.areas.size(), areas));
  input.solids.resize(solids);
}

// Appends one collider's geometry.
void AddCollider(Collider* c, NavMeshBuildInput& input) {
  SceneObject& o = c->object();
  Transform& t = o.transform();
  Vector3 scale = Abs(t.lossyScale());
  if (auto* box = dynamic_cast<BoxCollider*>(c)) {
    input.AddBox(t.TransformPoint(box->center), Vector3::Scale(box->size, scale), t.rotation());
  } else if (auto* sphere = dynamic_cast<SphereCollider*>(c)) {
    float r = sphere->radius * std::max({scale.x, scale.y, scale.z});
    input.AddBox(t.TransformPoint(sphere->center), {2 * r, 2 * r, 2 * r}, t.rotation());
  } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(c)) {
    float r = capsule->radius * std::max(scale.x, scale.z);
    float h = std::max(capsule->height * scale.y, 2 * r);
    input.AddBox(t.TransformPoint(capsule->center), {2 * r, h, 2 * r}, t.rotation());
  } else if (auto* mesh = dynamic_cast<MeshCollider*>(c)) {
    std::vector<Vector3> vertices;
    std::vector<uint32_t> indices;
    if (mesh->mesh) {
      vertices = mesh->mesh->vertices;
      indices = mesh->mesh->indices;
    } else {
      vertices = mesh->vertices;
      for (int i : mesh->triangles) indices.push_back(static_cast<uint32_t>(i));
    }
    if (!vertices.empty() && indices.size() >= 3) input.AddMesh(vertices, indices, t.localToWorld());
  } else if (auto* terrain = dynamic_cast<TerrainCollider*>(c)) {
    int nx = terrain->samplesX, nz = terrain->samplesZ;
    if (nx < 2 || nz < 2 || static_cast<int>(terrain->heights.size()) < nx * nz) return;
    std::vector<Vector3> vertices;
    std::vector<uint32_t> indices;
    for (int z = 0; z < nz; ++z)
      for (int x = 0; x < nx; ++x)
        vertices.push_back({x / float(nx - 1) * terrain->size.x, terrain->heights[z * nx + x] * terrain->size.y,
                            z / float(nz - 1) * terrain->size.z});
    for (int z = 0; z + 1 < nz; ++z)
      for (int x = 0; x + 1 < nx; ++x) {
        uint32_t a = z * nx + x, b = a + 1, d = a + nx, e = d + 1;
        indices.insert(indices.end(), {a, d, b, b, d, e});
      }
    input.AddMesh(vertices, indices, t.localToWorld());
  }
}

void AddColliders(Engine& engine, NavMeshBuildInput& input) {
  const NavigationSystem* nav = engine.Find<NavigationSystem>();
  LayerMask layers = nav ? nav->sceneSettings().walkableLayers : LayerMask{};
  for (Collider* c : engine.FindObjectsOfType<Collider>()) {
    SceneObject& o = c->object();
    if (!o.isStatic() || c->isTrigger || !c->isActiveAndEnabled() || !layers.Contains(o.layer())) continue;
    if (Rigidbody* body = c->attachedRigidbody(); body && !body->isKinematic) continue;
    const size_t vertexMark = input.vertices.size(), indexMark = input.indices.size(), areaMark = input.areas.size(),
                 solidMark = input.solids.size();
    AddCollider(c, input);
    if (!WithinBakeExtent(input, vertexMark)) {
      TakeBack(input, vertexMark, indexMark, areaMark, solidMark);
      LogError("Navigation: the static collider of \"" + o.Path() + "\" reaches further than " +
               std::to_string(static_cast<int>(kMaxBakeCoordinate)) +
               " m from the origin (or is not a number); it is left out of the bake");
    }
  }
}

// --check-content: a static collider the bake would leave out (whatever the scene's walkable
// layers) is a problem of its file.
void CheckBakeExtent(const std::string& file, const std::vector<SceneObject*>& roots, std::vector<std::string>& problems) {
  for (SceneObject* root : roots) {
    root->VisitTree([&](SceneObject& o) {
      if (!o.isStatic()) return true;
      for (Collider* c : o.GetComponents<Collider>()) {
        if (c->isTrigger) continue;
        NavMeshBuildInput input;
        AddCollider(c, input);
        if (!WithinBakeExtent(input, 0))
          problems.push_back(file + ": the static collider of \"" + o.Path() + "\" reaches further than " +
                             std::to_string(static_cast<int>(kMaxBakeCoordinate)) +
                             " m from the origin (or is not a number): the navigation bake would leave it out");
      }
      return true;
    });
  }
}

}  // namespace

// Every run bakes from the colliders (its slot comes after navigation and physics).
FL_SERVICE_INSTALLER(NavColliders, [](Engine& engine, const RunConfig&) {
  if (NavigationSystem* nav = engine.Find<NavigationSystem>()) nav->AddGeometryProvider(AddColliders);
  engine.scenes().AddContentCheck(CheckBakeExtent);
})

}  // namespace fl
