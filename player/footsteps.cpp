/*
 * Registers Footsteps by the description written inline in its header.
 */
#include "player/footsteps.h"

FL_REGISTER_COMPONENT(Footsteps)
