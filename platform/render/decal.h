// Decal: a textured quad laid on a surface (bullet marks, scorch marks), for pooled mark objects.
//
// Contract:
// - The quad lies in the object's local XZ plane, facing the object's up axis, `size` metres
//   across (scaled by the transform) and lifted `offset` metres along up; it is drawn after the
//   surfaces beneath it and pulled towards the camera in depth, so it shows on them without
//   flickering. Gameplay places it: position on the hit point, up along the surface normal.
// - It casts no shadow. Its material decides blending; fades go through MaterialInstance().
#pragma once

#include "platform/render/renderer.h"

namespace fl {

class Decal : public Renderer {
 public:
  Vector2 size{1, 1};
  float offset = 0.002f;
  bool receiveShadows = true;

  // The quad's placement in world space (what is drawn), for tests and tools.
  Matrix4x4 quadToWorld() const;

  void Submit(RenderSystem& system, FrameScene& out) override;
  static void Describe(TypeBuilder<Decal>& t);

 private:
  std::shared_ptr<Mesh> quad_;
};

}  // namespace fl
