# The shooter core: the player, the weapons and the NPCs are one library. Their components read and
# write each other's state by design, so they include each other's headers and hold typed
# references; nothing between them is looked up by a type or field name at run time. The game
# layer (game/, ads/) uses the core; where the core calls into the game layer it goes through the
# small interfaces it declares (player/game_over_handler.h, npc/level_watcher.h).
set(FL_SHOOTER_DIRS ${PROJECT_SOURCE_DIR}/player ${PROJECT_SOURCE_DIR}/weapons ${PROJECT_SOURCE_DIR}/npc)
set(FL_SHOOTER_SOURCES)
foreach(dir ${FL_SHOOTER_DIRS})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(APPEND FL_SHOOTER_SOURCES ${srcs})
endforeach()
set(FL_SHOOTER_DEPS fl_core)
foreach(dep fl_physics fl_nav fl_input fl_render fl_audio fl_anim fl_prefs fl_ui)
  if(TARGET ${dep})
    list(APPEND FL_SHOOTER_DEPS ${dep})
  endif()
endforeach()
fl_gameplay_library(fl_shooter SOURCES ${FL_SHOOTER_SOURCES} DEPS ${FL_SHOOTER_DEPS}
                    HEADER_DIRS ${FL_SHOOTER_DIRS})
