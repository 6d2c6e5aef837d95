/*
 * Registers the menu component, whose class is complete in the header.
 */
#include "player/main_menu.h"

FL_REGISTER_COMPONENT(MainMenu)
