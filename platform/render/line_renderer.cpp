/*
 * Turns the stored points into one LineDraw per Submit, appended to the frame's scene with
 * world-space positions and a width and colour for each point.
 */
#include "platform/render/line_renderer.h"

#include "platform/render/render.h"

namespace fl {

void LineRenderer::Describe(TypeBuilder<LineRenderer>& t) {
  t.Base<Renderer>().AlsoKnownAs("Renderer");
  t.Field("positions", &LineRenderer::positions);
  t.Field("useWorldSpace", &LineRenderer::useWorldSpace);
  t.Field("loop", &LineRenderer::loop);
  t.Field("startWidth", &LineRenderer::startWidth);
  t.Field("endWidth", &LineRenderer::endWidth);
  t.Field("startColor", &LineRenderer::startColor);
  t.Field("endColor", &LineRenderer::endColor);
}

// An index outside the list is ignored and never grows it; call SetPositionCount first.
void LineRenderer::SetPosition(int index, Vector3 p) {
  if (index >= 0 && index < positionCount()) positions[index] = p;
}

Vector3 LineRenderer::GetPosition(int index) const {
  return index >= 0 && index < positionCount() ? positions[index] : Vector3{};
}

void LineRenderer::Submit(RenderSystem& system, FrameScene& out) {
  int n = positionCount();
  if (n < 2) return;
  LineDraw d;
  d.renderer = this;
  d.material = DrawMaterial(system);
  d.layer = object().layer();
  // A loop repeats the first point at the end: three points give four entries with t = 0, 1/3,
  // 2/3, 1, and i % n wraps back to 0. t follows the index, not the distance, so uneven spacing
  // stretches the gradient.
  int total = loop ? n + 1 : n;
  d.points.reserve(total);
  const Matrix4x4& m = transform().localToWorld();
  for (int i = 0; i < total; ++i) {
    float t = total > 1 ? static_cast<float>(i) / (total - 1) : 0;
    Vector3 p = positions[i % n];
    if (!useWorldSpace) p = m.MultiplyPoint3x4(p);
    d.points.push_back({p, Mathf::Lerp(startWidth, endWidth, t), Color::Lerp(startColor, endColor, t)});
  }
  out.lines.push_back(std::move(d));
}

FL_REGISTER_COMPONENT(LineRenderer)

}  // namespace fl
