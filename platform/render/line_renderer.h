// LineRenderer: a camera-facing ribbon through a list of points (laser sights, cables, beams).
//
// Contract:
// - `positions` are in world space, or in the object's local space when useWorldSpace is false.
//   Width and colour run linearly from start to end along the points; `loop` joins the last point
//   back to the first. Fewer than two points draw nothing.
#pragma once

#include <vector>

#include "platform/render/renderer.h"

namespace fl {

class LineRenderer : public Renderer {
 public:
  std::vector<Vector3> positions;
  bool useWorldSpace = true;
  bool loop = false;
  float startWidth = 0.1f;
  float endWidth = 0.1f;
  Color startColor = Color::White();
  Color endColor = Color::White();

  int positionCount() const { return static_cast<int>(positions.size()); }
  void SetPositionCount(int n) { positions.resize(n > 0 ? n : 0); }
  void SetPosition(int index, Vector3 p);
  Vector3 GetPosition(int index) const;

  void Submit(RenderSystem& system, FrameScene& out) override;
  static void Describe(TypeBuilder<LineRenderer>& t);
};

}  // namespace fl
