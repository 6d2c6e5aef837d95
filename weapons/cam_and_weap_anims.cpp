/*
 * Registers the component that holds the bob offsets with the component registry.
 */
#include "weapons/cam_and_weap_anims.h"

namespace fl {
FL_REGISTER_COMPONENT(CamAndWeapAnims)
}  // namespace fl
