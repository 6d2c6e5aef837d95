// TrailRenderer: a ribbon left behind a moving object (tracer streaks, thrown grenades).
//
// Contract:
// - While `emitting`, the object's position is recorded in the late frame step whenever it has
//   moved at least `minVertexDistance` since the last recorded point; each point lives `time`
//   seconds of game time. The ribbon runs from the oldest point (end width and colour) to the
//   object's current position (start width and colour).
// - Clear() forgets the recorded points (after a teleport or when a pooled object is reused).
#pragma once

#include <vector>

#include "platform/render/renderer.h"

namespace fl {

class TrailRenderer : public Renderer {
 public:
  float time = 0.5f;
  float minVertexDistance = 0.1f;
  float startWidth = 0.1f;
  float endWidth = 0.0f;
  Color startColor = Color::White();
  Color endColor{1, 1, 1, 0};
  bool emitting = true;

  void Clear() { points_.clear(); }
  int positionCount() const { return static_cast<int>(points_.size()); }

  void OnEnable() override;
  void OnLateFrame() override;
  void Submit(RenderSystem& system, FrameScene& out) override;
  static void Describe(TypeBuilder<TrailRenderer>& t);

 private:
  struct Point {
    Vector3 position;
    float age = 0;
  };
  std::vector<Point> points_;  // oldest first
};

}  // namespace fl
