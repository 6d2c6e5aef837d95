#pragma once
// `GunSway`: below the weapon root; lags the view model behind the look. The camera switches it
// off in third person and on again in first person. The sway itself comes with the aiming issue.
#include "platform/core/component.h"
#include "platform/core/registry.h"

namespace fl {

class GunSway : public Component {
 public:
  static void Describe(TypeBuilder<GunSway>&) {}
};

}  // namespace fl
