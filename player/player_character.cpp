/*
 * Registers the body component, whose class is complete in the header.
 */
#include "player/player_character.h"

FL_REGISTER_COMPONENT(PlayerCharacter)
