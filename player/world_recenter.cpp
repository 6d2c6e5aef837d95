/*
 * Registers the WorldRecenter component type with the engine's component registry.
 */
#include "player/world_recenter.h"

FL_REGISTER_COMPONENT(WorldRecenter)
