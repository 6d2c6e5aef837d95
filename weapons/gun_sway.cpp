#include "weapons/gun_sway.h"

namespace fl {
FL_REGISTER_COMPONENT(GunSway)
}  // namespace fl
