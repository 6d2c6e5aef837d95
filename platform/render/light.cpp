#include "platform/render/light.h"

#include "platform/core/engine.h"
#include "platform/render/render.h"

namespace fl {

void Light::Describe(TypeBuilder<Light>& t) {
  // A component's "type" key names its component type in scene files, so scenes write the light
  // type as "lightType"; overrides and scripts may use either name.
  t.Field("lightType", &Light::type);
  t.Field("type", &Light::type);
  t.Field("color", &Light::color);
  t.Field("intensity", &Light::intensity);
  t.Field("range", &Light::range);
  t.Field("spotAngle", &Light::spotAngle);
  t.Field("shadows", &Light::shadows);
  t.Field("shadowStrength", &Light::shadowStrength);
  t.Field("cullingMask", &Light::cullingMask);
}

LightDesc Light::ToDesc() const {
  LightDesc d;
  d.type = type;
  d.position = transform().position();
  d.direction = transform().forward();
  d.color = color;
  d.intensity = intensity;
  d.range = range;
  d.spotAngle = spotAngle;
  d.shadows = shadows;
  d.shadowStrength = shadowStrength;
  d.cullingMask = cullingMask.value;
  return d;
}

void Light::OnEnable() {
  if (RenderSystem* rs = engine().Find<RenderSystem>()) rs->Register(this);
}

void Light::OnDisable() {
  if (RenderSystem* rs = engine().Find<RenderSystem>()) rs->Unregister(this);
}

FL_REGISTER_COMPONENT(Light)

}  // namespace fl
