#pragma once
// `FadeOutDecals`: the life of one bullet mark. It sits on the decal, the first child of a pooled
// mark object. `InitializeDecal` (called by `WeaponEffects::BulletMarks`) shows the mark fully for
// `markDuration` seconds; it then fades out over one second, and `markDuration` seconds after the
// fade began the mark object goes back under the pool, inactive.
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"
#include "platform/render/renderer.h"

namespace fl {

class FadeOutDecals : public Component {
 public:
  int markDuration = 10;
  float startTime = 0;  // game time at which the fade begins
  Ref<Renderer> RendererComponent;
  Color tempColor = Color::White();
  Transform* myTransform = nullptr;
  Ref<SceneObject> parentObj;
  Transform* parentObjTransform = nullptr;

  void InitializeDecal();

  static void Describe(TypeBuilder<FadeOutDecals>& t);
  void OnCreate() override;
  void OnFrame() override;

 private:
  void ApplyColor();
};

}  // namespace fl
