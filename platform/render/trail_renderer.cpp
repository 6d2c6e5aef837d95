/*
 * Ages recorded points each late frame, drops the expired ones and, while emitting, adds the
 * current position; Submit turns the survivors into one LineDraw that tapers with age. points_
 * links the two steps and stays oldest first because new points go only to the back.
 */
#include "platform/render/trail_renderer.h"

#include "platform/core/time.h"
#include "platform/render/render.h"

namespace fl {

void TrailRenderer::Describe(TypeBuilder<TrailRenderer>& t) {
  t.Base<Renderer>().AlsoKnownAs("Renderer");
  t.Field("time", &TrailRenderer::time);
  t.Field("minVertexDistance", &TrailRenderer::minVertexDistance);
  t.Field("startWidth", &TrailRenderer::startWidth);
  t.Field("endWidth", &TrailRenderer::endWidth);
  t.Field("startColor", &TrailRenderer::startColor);
  t.Field("endColor", &TrailRenderer::endColor);
  t.Field("emitting", &TrailRenderer::emitting);
}

void TrailRenderer::OnEnable() {
  Renderer::OnEnable();
  points_.clear();
}

void TrailRenderer::OnLateFrame() {
  // The qualifier is needed because the float member time hides the inherited accessor.
  float dt = Component::time().deltaTime;
  for (Point& p : points_) p.age += dt;
  std::erase_if(points_, [&](const Point& p) { return p.age > time; });
  // Returning only after the ageing step lets existing points expire once emission stops.
  if (!emitting) return;
  Vector3 here = transform().position();
  if (points_.empty() || Vector3::Distance(points_.back().position, here) >= minVertexDistance)
    points_.push_back({here, 0});
}

void TrailRenderer::Submit(RenderSystem& system, FrameScene& out) {
  if (points_.empty()) return;
  LineDraw d;
  d.renderer = this;
  d.material = DrawMaterial(system);
  d.layer = object().layer();
  float life = time > 0 ? time : 1;
  auto add = [&](Vector3 p, float age) {
    // With the default widths and time 0.5, a point aged 0.25 gets t = 0.5 and width 0.05.
    float t = Mathf::Clamp01(age / life);  // 0 at the head, 1 at the tail
    d.points.push_back({p, Mathf::Lerp(startWidth, endWidth, t), Color::Lerp(startColor, endColor, t)});
  };
  for (const Point& p : points_) add(p.position, p.age);
  Vector3 head = transform().position();
  // A point recorded this frame coincides with the head; adding both would give a zero-length
  // segment.
  if (Vector3::Distance(points_.back().position, head) > 1e-4f) add(head, 0);
  if (d.points.size() < 2) return;
  out.lines.push_back(std::move(d));
}

FL_REGISTER_COMPONENT(TrailRenderer)

}  // namespace fl
