// Light: the sun (Directional), a lamp or flash (Point) or a torch cone (Spot).
//
// Contract:
// - An enabled light on an active object lights the scene from its transform: a directional light
//   shines along the object's forward axis from infinitely far; point and spot lights sit at the
//   object's position and reach `range` metres; a spot light's cone is `spotAngle` degrees across
//   around its forward axis. `intensity` scales `color`; 0 gives no light.
// - The brightest enabled directional light is the sun: it alone casts shadows (`shadows`, darker
//   by `shadowStrength` 0..1) and gives the sky its sun. Up to 16 point and spot lights near the
//   camera light each frame; the rest are left out, dimmest and furthest first.
#pragma once

#include "platform/core/component.h"
#include "platform/core/registry.h"
#include "platform/render/render_scene.h"

namespace fl {

class Light : public Component {
 public:
  LightType type = LightType::Point;
  Color color = Color::White();
  float intensity = 1;
  float range = 10;
  float spotAngle = 30;
  bool shadows = false;
  float shadowStrength = 1;
  LayerMask cullingMask;

  // The light as the renderer sees it now.
  LightDesc ToDesc() const;

  void OnEnable() override;
  void OnDisable() override;
  static void Describe(TypeBuilder<Light>& t);
};

}  // namespace fl
