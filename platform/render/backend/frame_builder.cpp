/*
 * Reduces one camera's view of a scene to lists that a device can draw in order. BuildCameraPass
 * picks the sun and the local lights first, because the shadow volume is fitted to the sun and the
 * draw loop then tests items against that volume as well as the view. Opaque items and casters are
 * counted into batches in a first walk, and their matrices are written in a second, once each
 * batch's place in the shared instance array is known. The pass keeps pointers into the scene, so
 * the scene must stay alive and unchanged until the pass has been drawn.
 */
#include "platform/render/backend/frame_builder.h"

#include <algorithm>
#include <cmath>
#include <memory_resource>
#include <numeric>
#include <unordered_map>

#include "platform/core/stable_sort.h"
#include "platform/render/view_math.h"

namespace fl {
namespace {

// Two items share a batch only when all four fields match, since a batch carries one value of each
// for its whole run. Two crates with the same mesh and material, one of them not receiving
// shadows, make two batches.
struct BatchKey {
  const Mesh* mesh;
  const Material* material;
  bool receiveShadows;
  bool decal;
  bool operator==(const BatchKey&) const = default;
};

struct BatchKeyHash {
  // The shifts make the result depend on which pointer came first, so mesh and material do not
  // simply cancel out. A collision costs time only: operator== decides whether keys are the same.
  size_t operator()(const BatchKey& k) const {
    size_t h = std::hash<const void*>()(k.mesh);
    h ^= std::hash<const void*>()(k.material) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h ^ (static_cast<size_t>(k.receiveShadows) << 1) ^ static_cast<size_t>(k.decal);
  }
};

// The working lists of BuildCameraPass, kept from pass to pass (per thread) so that building a
// pass allocates nothing once they have grown to the scene: the maps' nodes come back to the pool
// when they are cleared and are handed out again by the next pass.
struct PassScratch {
  // Must stay declared before the maps: they hold its address and return their nodes to it when
  // destroyed, and members are destroyed in reverse order. It takes no locks, which is enough
  // because each thread has its own scratch.
  std::pmr::unsynchronized_pool_resource pool;
  std::pmr::unordered_map<BatchKey, int, BatchKeyHash> batchOf{&pool};
  std::pmr::unordered_map<const Mesh*, int> casterOf{&pool};
  std::vector<std::pair<int, int>> opaqueRefs;  // (batch, draw index)
  std::vector<std::pair<int, int>> casterRefs;  // (caster batch, draw index)
  std::vector<std::pair<float, const LightDesc*>> lights, lightsSorted;
  std::vector<InstanceBatch> opaqueSorted;
  std::vector<TransparentItem> transparentSorted;
  std::vector<int> orderSorted;
};
// Holds one pass's working data at a time, so BuildCameraPass must not be entered again on the
// same thread before it returns.
thread_local PassScratch tScratch;

// World box around the particle centres, padded on all sides by the largest extent found. The box
// starts inside out, so the first particle sets both corners; with no particles it would stay that
// way, which is why the caller skips empty systems.
Bounds ParticleBounds(const ParticleDraw& p) {
  Bounds b{{INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}};
  float maxSize = 0;
  for (const Particle& q : *p.particles) {
    Vector3 w = p.simulationToWorld.MultiplyPoint3x4(q.position);
    b.min = Vector3::Min(b.min, w);
    b.max = Vector3::Max(b.max, w);
    float extent = q.size;
    // A stretched particle also grows with its speed: size 0.2, lengthScale 2, speed 10 and
    // velocityScale 0.05 give 0.4 + 0.5 = 0.9.
    if (p.renderMode == ParticleRenderMode::Stretched)
      extent = q.size * p.lengthScale + q.velocity.Magnitude() * p.velocityScale;
    maxSize = std::max(maxSize, extent);
  }
  Vector3 pad{maxSize, maxSize, maxSize};
  b.min -= pad;
  b.max += pad;
  return b;
}

// Same scheme as ParticleBounds, but the points are used as they are, without a matrix, and the
// widest point pads the box.
Bounds LineBounds(const LineDraw& l) {
  Bounds b{{INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}};
  float maxWidth = 0;
  for (const LinePoint& p : l.points) {
    b.min = Vector3::Min(b.min, p.position);
    b.max = Vector3::Max(b.max, p.position);
    maxWidth = std::max(maxWidth, p.width);
  }
  Vector3 pad{maxWidth, maxWidth, maxWidth};
  b.min -= pad;
  b.max += pad;
  return b;
}

// Sets out.sun and appends to out.lights, so it relies on Clear having emptied both. Local lights
// are dropped when their sphere of range misses the view; the rest are ranked by score and the
// best kMaxPassLights kept.
void ChooseLights(const FrameScene& scene, const Frustum& frustum, Vector3 eye, CameraPass& out) {
  float sunIntensity = 0;
  std::vector<std::pair<float, const LightDesc*>>& local = tScratch.lights;
  local.clear();
  for (const LightDesc& l : scene.lights) {
    if (l.intensity <= 0) continue;
    if (l.type == LightType::Directional) {
      // Strictly brighter, so of two equally bright directional lights the earlier one in the
      // scene stays the sun.
      if (!out.sun || l.intensity > sunIntensity) {
        out.sun = &l;
        sunIntensity = l.intensity;
      }
      continue;
    }
    if (l.range <= 0 || !frustum.IntersectsSphere(l.position, l.range)) continue;
    float d = Vector3::Distance(l.position, eye);
    // Full score while the eye is within range, falling off beyond it: intensity 2 and range 10
    // score 20 at distance 5, but 20 / (1 + 9) = 2 at distance 19.
    float score = l.intensity * l.range / (1.0f + std::max(0.0f, d - l.range));
    local.emplace_back(score, &l);
  }
  StableSort(local, tScratch.lightsSorted, [](auto& a, auto& b) { return a.first > b.first; });
  for (size_t i = 0; i < local.size() && static_cast<int>(i) < kMaxPassLights; ++i)
    out.lights.push_back(local[i].second);
}

// Fits the sun's orthographic shadow volume around the part of the view within shadowDistance.
// The volume is a sphere's bounding box, so it keeps its size as the camera turns, and its centre
// snaps to whole shadow texels, so shadow edges do not crawl as the camera moves.
void FitShadow(const CameraView& cam, float aspect, const QualitySettings& q, CameraPass& out) {
  const LightDesc& sun = *out.sun;
  float nearD = std::max(cam.nearClip, 0.01f);
  float farD = std::min(cam.farClip, q.shadowDistance);
  // Nothing of the view lies within shadow distance. Leaving here keeps shadow.enabled false and
  // also keeps the division by farD - nearD below from hitting zero.
  if (farD <= nearD) return;
  Vector3 fwd = cam.rotation * Vector3::Forward();
  Vector3 right = cam.rotation * Vector3::Right();
  Vector3 up = cam.rotation * Vector3::Up();
  Vector3 corners[8];
  for (int i = 0; i < 2; ++i) {
    float d = i == 0 ? nearD : farD;
    float hh = cam.orthographic ? cam.orthographicSize : d * std::tan(cam.fieldOfView * kDeg2Rad * 0.5f);
    float hw = hh * aspect;
    Vector3 c = cam.position + fwd * d;
    corners[i * 4 + 0] = c - right * hw - up * hh;
    corners[i * 4 + 1] = c + right * hw - up * hh;
    corners[i * 4 + 2] = c - right * hw + up * hh;
    corners[i * 4 + 3] = c + right * hw + up * hh;
  }
  // Bounding sphere of the slice: centre on the view axis where it is equidistant from the near
  // and far corners.
  float hhFar = cam.orthographic ? cam.orthographicSize : farD * std::tan(cam.fieldOfView * kDeg2Rad * 0.5f);
  float farHalfDiag2 = hhFar * hhFar * (1 + aspect * aspect);
  float hhNear = cam.orthographic ? cam.orthographicSize : nearD * std::tan(cam.fieldOfView * kDeg2Rad * 0.5f);
  float nearHalfDiag2 = hhNear * hhNear * (1 + aspect * aspect);
  // Solves (t - near)² + nearHalfDiag2 = (far - t)² + farHalfDiag2 for t. With an orthographic
  // camera the two diagonals cancel and t is the midpoint of the slice.
  float t = (farD * farD - nearD * nearD + farHalfDiag2 - nearHalfDiag2) / (2 * (farD - nearD));
  // A wide view puts the solution beyond the far plane: 90 degrees, aspect 1, near 1 and far 10
  // give 16.5, clamped to 10. The radius is therefore measured from the corners afterwards instead
  // of being derived from t.
  t = Mathf::Clamp(t, nearD, farD);
  Vector3 center = cam.position + fwd * t;
  float radius = 0;
  for (const Vector3& c : corners) radius = std::max(radius, Vector3::Distance(c, center));
  // Rounded up to a sixteenth so that tiny float differences between frames rarely change the
  // radius, and with it the texel size the snapping depends on. 14.142 becomes 14.1875.
  radius = std::ceil(radius * 16.0f) / 16.0f;

  Vector3 dir = sun.direction.Normalized();
  // A unit vector has squared length 1, so less than 0.5 means the light had no usable direction;
  // it then shines straight down.
  if (dir.SqrMagnitude() < 0.5f) dir = {0, -1, 0};
  // Near the vertical, Up is almost parallel to the light and cannot fix its roll, so Forward
  // takes its place.
  Vector3 upHint = std::fabs(dir.y) > 0.99f ? Vector3::Forward() : Vector3::Up();
  Quaternion lightRot = Quaternion::LookRotation(dir, upHint);

  int res = std::clamp(q.shadowResolution, 256, 4096);
  // World size of one shadow texel: radius 32 at resolution 2048 gives 64 / 2048 = 0.03125.
  float texel = 2 * radius / static_cast<float>(res);
  // Snap the centre to the texel grid in light space.
  Quaternion inv = Quaternion::Inverse(lightRot);
  Vector3 lc = inv * center;
  // Only x and y are snapped, since depth along the light does not shift the texel grid. With
  // texels of 0.03125, both 1.0 and 1.01 land on 1.0.
  lc.x = std::floor(lc.x / texel) * texel;
  lc.y = std::floor(lc.y / texel) * texel;
  center = lightRot * lc;

  const float backDistance = 150;  // casters this far towards the sun still throw shadows
  // The eye sits behind the sphere by backDistance, and the far plane in the projection below ends
  // at the sphere's far side. With radius 50 the depth range is 0 to 250 and the sphere fills 150
  // to 250.
  Vector3 eye = center - dir * (radius + backDistance);
  Matrix4x4 view = Matrix4x4::View(eye, lightRot);
  Matrix4x4 proj = Matrix4x4::Orthographic(-radius, radius, -radius, radius, 0.0f, 2 * radius + backDistance);
  out.shadow.enabled = true;
  out.shadow.viewProjection = proj * view;
  out.shadow.direction = dir;
  out.shadow.strength = Mathf::Clamp01(sun.shadowStrength);
  out.shadow.texelWorldSize = texel;
  out.shadow.resolution = res;
}

}  // namespace

// Empties the lists but keeps their storage for the next pass. The camera, target size and
// matrices are left alone because BuildCameraPass overwrites them all.
void CameraPass::Clear() {
  instances.clear();
  opaque.clear();
  transparentMeshes.clear();
  particles.clear();
  lines.clear();
  transparent.clear();
  terrains.clear();
  sun = nullptr;
  lights.clear();
  // A fresh shadow setup that keeps the caster lists' storage.
  std::vector<InstanceBatch> casters = std::move(shadow.casters);
  std::vector<const TerrainDraw*> terrainCasters = std::move(shadow.terrainCasters);
  casters.clear();
  terrainCasters.clear();
  shadow = ShadowSetup{};
  shadow.casters = std::move(casters);
  shadow.terrainCasters = std::move(terrainCasters);
  settings = nullptr;
  visibleItems = 0;
  drawnRenderers.clear();
}

std::vector<int> CameraDrawOrder(const std::vector<CameraView>& cameras) {
  std::vector<int> order;
  CameraDrawOrder(cameras, order);
  return order;
}

void CameraDrawOrder(const std::vector<CameraView>& cameras, std::vector<int>& order) {
  order.resize(cameras.size());
  std::iota(order.begin(), order.end(), 0);
  StableSort(order, tScratch.orderSorted, [&](int a, int b) { return cameras[a].depth < cameras[b].depth; });
}

// Needs in.scene and in.quality to be set; in.settings is only passed on. Whatever `out` held
// before is discarded, so one CameraPass can be reused for camera after camera.
void BuildCameraPass(const PassInputs& in, const CameraView& cam, CameraPass& out) {
  out.Clear();
  const FrameScene& scene = *in.scene;
  out.camera = cam;
  out.settings = in.settings;
  out.targetWidth = in.targetWidth;
  out.targetHeight = in.targetHeight;
  out.pixelViewport = PixelViewport(cam, in.targetWidth, in.targetHeight);
  float aspect = ViewportAspect(cam, in.targetWidth, in.targetHeight);
  out.view = ViewMatrix(cam);
  out.projection = ProjectionMatrix(cam, aspect);
  out.viewProjection = out.projection * out.view;
  out.cameraPosition = cam.position;
  out.cameraForward = cam.rotation * Vector3::Forward();
  Frustum frustum = Frustum::FromMatrix(out.viewProjection);

  ChooseLights(scene, frustum, cam.position, out);
  bool wantShadows = in.quality->shadows && cam.renderShadows && out.sun && out.sun->shadows &&
                     out.sun->shadowStrength > 0;
  if (wantShadows) FitShadow(cam, aspect, *in.quality, out);
  Frustum shadowFrustum;
  // Tests shadow.enabled, not wantShadows, because FitShadow may have given up.
  if (out.shadow.enabled) shadowFrustum = Frustum::FromMatrix(out.shadow.viewProjection);

  // Visible opaque items get a batch; shadow casters a caster batch (by mesh only).
  auto& batchOf = tScratch.batchOf;
  auto& casterOf = tScratch.casterOf;
  auto& opaqueRefs = tScratch.opaqueRefs;  // (batch, draw index)
  auto& casterRefs = tScratch.casterRefs;  // (caster batch, draw index)
  batchOf.clear();
  casterOf.clear();
  opaqueRefs.clear();
  casterRefs.clear();
  for (int i = 0; i < static_cast<int>(scene.draws.size()); ++i) {
    const DrawItem& d = scene.draws[i];
    if (!d.mesh || !d.material || d.mesh->data().indices.empty()) continue;
    Bounds wb;
    bool haveBounds = false;
    // Casters are tested before the view, since an object outside the picture can still throw a
    // shadow into it. The sun's culling mask counts here, not the camera's, and transparent
    // materials cast nothing.
    if (d.shadows != ShadowCasting::Off && out.shadow.enabled && !d.material->transparent() &&
        LayerVisible(out.sun->cullingMask, d.layer)) {
      wb = TransformBounds(d.mesh->bounds(), d.localToWorld);
      haveBounds = true;
      if (shadowFrustum.Intersects(wb)) {
        if (d.renderer) out.drawnRenderers.push_back(d.renderer);
        // The value offered is the index the next batch would get, so it is right exactly when the
        // key is new and the batch is appended below.
        auto [it, added] = casterOf.try_emplace(d.mesh, static_cast<int>(out.shadow.casters.size()));
        if (added) out.shadow.casters.push_back({d.mesh, nullptr, 0, 0, false, false});
        ++out.shadow.casters[it->second].count;
        casterRefs.emplace_back(it->second, i);
      }
    }
    // From here on only what the camera itself sees matters; a ShadowsOnly item has done its part
    // above.
    if (d.shadows == ShadowCasting::ShadowsOnly || !LayerVisible(cam.cullingMask, d.layer)) continue;
    if (!haveBounds) wb = TransformBounds(d.mesh->bounds(), d.localToWorld);
    if (!frustum.Intersects(wb)) continue;
    ++out.visibleItems;
    if (d.renderer) out.drawnRenderers.push_back(d.renderer);
    if (d.material->transparent()) {
      out.transparentMeshes.push_back({d.mesh, d.material, d.localToWorld, d.receiveShadows, d.decal});
      float dist = Vector3::Distance(cam.position, wb.Center());
      out.transparent.push_back({TransparentItem::Kind::Mesh,
                                 static_cast<int>(out.transparentMeshes.size()) - 1, dist});
      continue;
    }
    BatchKey key{d.mesh, d.material, d.receiveShadows, d.decal};
    auto [it, added] = batchOf.try_emplace(key, static_cast<int>(out.opaque.size()));
    if (added) out.opaque.push_back({d.mesh, d.material, 0, 0, d.receiveShadows, d.decal});
    ++out.opaque[it->second].count;
    opaqueRefs.emplace_back(it->second, i);
  }

  // Lay the instances out batch after batch: opaque first, then the shadow casters. Decals come
  // after the other opaque batches so that they land on what is already drawn.
  StableSort(out.opaque, tScratch.opaqueSorted, [](const InstanceBatch& a, const InstanceBatch& b) {
    if (a.decal != b.decal) return !a.decal;
    // Address order has no meaning of its own; it just brings batches of one material together.
    // Batches differing only in receiveShadows compare equal and keep the order they were found
    // in.
    if (a.material != b.material) return a.material < b.material;
    return a.mesh < b.mesh;
  });
  // Sorting moved the batches: rebuild the key -> batch mapping.
  for (int b = 0; b < static_cast<int>(out.opaque.size()); ++b) {
    const InstanceBatch& ib = out.opaque[b];
    batchOf[{ib.mesh, ib.material, ib.receiveShadows, ib.decal}] = b;
  }
  int total = 0;
  for (InstanceBatch& b : out.opaque) {
    // Running offsets: opaque counts 3 and 2 and a caster count of 4 start at 0, 3 and 5, for 9
    // instances. Each count goes back to zero to serve as the write position below, and ends at
    // its old value.
    b.first = total;
    total += b.count;
    b.count = 0;
  }
  for (InstanceBatch& b : out.shadow.casters) {
    b.first = total;
    total += b.count;
    b.count = 0;
  }
  out.instances.resize(total);
  for (auto& [batch, draw] : opaqueRefs) {
    const DrawItem& d = scene.draws[draw];
    // The batch number stored in opaqueRefs dates from before the sort, so the batch is looked up
    // by key again. Caster batches were never sorted, and their stored numbers still hold.
    InstanceBatch& b = out.opaque[batchOf[{d.mesh, d.material, d.receiveShadows, d.decal}]];
    out.instances[b.first + b.count++] = d.localToWorld;
  }
  for (auto& [batch, draw] : casterRefs) {
    InstanceBatch& b = out.shadow.casters[batch];
    out.instances[b.first + b.count++] = scene.draws[draw].localToWorld;
  }

  for (const TerrainDraw& t : scene.terrains) {
    if (!t.data) continue;
    Vector3 size = t.data->size();
    // A terrain's position is its lowest corner, and it has no rotation, so the box needs no
    // transform.
    Bounds wb{t.position, t.position + size};
    if (t.castShadows && out.shadow.enabled && shadowFrustum.Intersects(wb)) {
      out.shadow.terrainCasters.push_back(&t);
      if (t.renderer) out.drawnRenderers.push_back(t.renderer);
    }
    if (!LayerVisible(cam.cullingMask, t.layer) || !frustum.Intersects(wb)) continue;
    if (t.renderer) out.drawnRenderers.push_back(t.renderer);
    out.terrains.push_back(&t);
    ++out.visibleItems;
  }

  for (const ParticleDraw& p : scene.particles) {
    // Empty systems must go before ParticleBounds sees them. Unlike meshes and terrains, particles
    // and lines do not add to visibleItems.
    if (!p.particles || p.particles->empty() || !p.material) continue;
    if (!LayerVisible(cam.cullingMask, p.layer)) continue;
    Bounds wb = ParticleBounds(p);
    if (!frustum.Intersects(wb)) continue;
    if (p.renderer) out.drawnRenderers.push_back(p.renderer);
    out.particles.push_back(&p);
    out.transparent.push_back({TransparentItem::Kind::Particles, static_cast<int>(out.particles.size()) - 1,
                               Vector3::Distance(cam.position, wb.Center())});
  }
  for (const LineDraw& l : scene.lines) {
    if (l.points.size() < 2 || !l.material) continue;
    if (!LayerVisible(cam.cullingMask, l.layer)) continue;
    Bounds wb = LineBounds(l);
    if (!frustum.Intersects(wb)) continue;
    if (l.renderer) out.drawnRenderers.push_back(l.renderer);
    out.lines.push_back(&l);
    out.transparent.push_back({TransparentItem::Kind::Line, static_cast<int>(out.lines.size()) - 1,
                               Vector3::Distance(cam.position, wb.Center())});
  }
  // Stable, so items at equal distance keep the order they were queued in: meshes, then particles,
  // then lines.
  StableSort(out.transparent, tScratch.transparentSorted,
             [](const TransparentItem& a, const TransparentItem& b) { return a.distance > b.distance; });
}

// Counts batches, not instances. Three caster batches, one terrain caster, a skybox, five opaque
// batches, one terrain and two transparent items make 4 + 1 + 8 = 13.
int CountPassDrawCalls(const CameraPass& pass) {
  int calls = 0;
  if (pass.shadow.enabled)
    calls += static_cast<int>(pass.shadow.casters.size() + pass.shadow.terrainCasters.size());
  if (pass.camera.clearFlags == ClearFlags::Skybox) ++calls;
  calls += static_cast<int>(pass.opaque.size() + pass.terrains.size() + pass.transparent.size());
  return calls;
}

}  // namespace fl
