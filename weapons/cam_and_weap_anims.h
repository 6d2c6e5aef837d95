#pragma once
// `CamAndWeapAnims`: on the look object; its animator's bob clips write the four offsets, which the
// camera reads as the bob signal. The clips that drive them come with the aiming issue.
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"

namespace fl {

class CamAndWeapAnims : public Component {
 public:
  Vector3 camPosAnim;
  Vector3 camAngleAnim;
  Vector3 weapPosAnim;
  Vector3 weapAngleAnim;

  static void Describe(TypeBuilder<CamAndWeapAnims>& t) {
    t.Field("camPosAnim", &CamAndWeapAnims::camPosAnim);
    t.Field("camAngleAnim", &CamAndWeapAnims::camAngleAnim);
    t.Field("weapPosAnim", &CamAndWeapAnims::weapPosAnim);
    t.Field("weapAngleAnim", &CamAndWeapAnims::weapAngleAnim);
  }
};

}  // namespace fl
