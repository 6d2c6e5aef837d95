/*
 * Times a mark from its placing to its return to the pool. `InitializeDecal` must run at each
 * reuse, since it restores the alpha that the last fade took to 0 and sets the time `OnFrame`
 * compares against. The frame step then fades the colour and finally puts the parent object away.
 */
#include "weapons/fade_out_decals.h"

#include <algorithm>

#include "platform/core/object.h"
#include "platform/core/time.h"
#include "platform/render/material.h"
#include "weapons/orsk_object_pool.h"

namespace fl {

void FadeOutDecals::Describe(TypeBuilder<FadeOutDecals>& t) {
  t.Field("markDuration", &FadeOutDecals::markDuration);
}
FL_REGISTER_COMPONENT(FadeOutDecals)

void FadeOutDecals::OnCreate() {
  RendererComponent = GetComponent<Renderer>();
  myTransform = &transform();
  parentObjTransform = transform().parent();
  parentObj = parentObjTransform ? &parentObjTransform->object() : nullptr;
}

void FadeOutDecals::InitializeDecal() {
  // With `markDuration` 10, a mark placed at 5 s starts fading after 15 s and is put away after 25
  // s.
  startTime = time().time + static_cast<float>(markDuration);
  Renderer* renderer = RendererComponent.get();
  if (!renderer) return;
  const Material* shared = renderer->hasMaterialInstance() ? &renderer->MaterialInstance() : renderer->SharedMaterial();
  tempColor = shared ? shared->color : Color::White();
  tempColor.a = 1;
  ApplyColor();
}

void FadeOutDecals::ApplyColor() {
  if (Renderer* renderer = RendererComponent.get()) renderer->MaterialInstance().SetColor("_Color", tempColor);
}

void FadeOutDecals::OnFrame() {
  float now = time().time;
  // The alpha test ends the material writes once the mark is invisible.
  if (now > startTime && tempColor.a > 0) {
    // Alpha lives in 0..1: clamp before applying, so the mark stops at invisible.
    tempColor.a = std::clamp(tempColor.a - time().deltaTime, 0.0f, 1.0f);
    ApplyColor();
  }
  if (now > startTime + static_cast<float>(markDuration)) {
    SceneObject* mark = parentObj.get();
    OrskObjectPool* pool = OrskObjectPool::instance;
    if (!mark) return;
    if (pool && pool->myTransform) mark->transform().SetParent(pool->myTransform);
    mark->SetActive(false);
  }
}

}  // namespace fl
