# The layer boundary. Gameplay libraries (game/, player/, weapons/, npc/, ads/, sky/) may include
# only the interface headers of platform/, the gameplay folders and the C++ standard library.
# Two things keep it:
# - Every gameplay target compiles against one include root, ${FL_GAMEPLAY_INCLUDE_ROOT}, a folder
#   of the build tree that holds only what gameplay may see (links to the platform interface
#   headers and to the gameplay folders), and links the platform libraries without taking their
#   include folders. A plain include of a backend, a loop-only or a third-party header does not
#   compile.
# - A pre-build check resolves every include of its sources and headers (relative ones too, which
#   the compiler finds next to the including file whatever the include root) and fails the build
#   on anything else, so a gameplay file that reaches for Bullet, SDL, OpenAL, SQLite, ImGui,
#   nlohmann or a backend header, by any path, does not build.
set(FL_LAYER_CHECK_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/CheckLayer.cmake)
set(FL_GAMEPLAY_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/gameplay_include)
# Interface headers that belong to the engine loop and the app: gameplay never includes them.
set(FL_GAMEPLAY_HIDDEN_HEADERS platform/core/services.h platform/app/app.h platform/app/script.h)

# Builds the gameplay include root: a link per platform interface header that gameplay may see and
# one per gameplay folder.
function(fl_make_gameplay_include_root)
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/platform/*/*.h)
  list(REMOVE_ITEM headers ${FL_GAMEPLAY_HIDDEN_HEADERS})
  file(REMOVE_RECURSE ${FL_GAMEPLAY_INCLUDE_ROOT})
  foreach(h ${headers})
    get_filename_component(dir ${FL_GAMEPLAY_INCLUDE_ROOT}/${h} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${h} ${FL_GAMEPLAY_INCLUDE_ROOT}/${h} SYMBOLIC)
  endforeach()
  foreach(d game player weapons npc ads sky)
    if(EXISTS ${PROJECT_SOURCE_DIR}/${d})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${d} ${FL_GAMEPLAY_INCLUDE_ROOT}/${d} SYMBOLIC)
    endif()
  endforeach()
endfunction()
fl_make_gameplay_include_root()

function(fl_gameplay_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;HEADER_DIRS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${FL_WARNINGS})
  target_include_directories(${name} PUBLIC ${FL_GAMEPLAY_INCLUDE_ROOT})
  # The dependencies are link-only: a static library needs them at the final link, and taking them
  # as ordinary link items would hand this target their include folder (the whole source tree).
  foreach(dep ${ARG_DEPS})
    set_property(TARGET ${name} APPEND PROPERTY INTERFACE_LINK_LIBRARIES $<LINK_ONLY:${dep}>)
  endforeach()
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.layercheck)
  set(srcs)
  foreach(s ${ARG_SOURCES})
    get_filename_component(abs ${s} ABSOLUTE)
    list(APPEND srcs ${abs})
    get_filename_component(dir ${abs} DIRECTORY)
  endforeach()
  if(NOT ARG_HEADER_DIRS)
    set(ARG_HEADER_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  foreach(dir ${ARG_HEADER_DIRS})
    file(GLOB_RECURSE headers ${dir}/*.h)
    list(APPEND srcs ${headers})
  endforeach()
  string(JOIN " " hidden ${FL_GAMEPLAY_HIDDEN_HEADERS})
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DFILES="${srcs}" -DROOT=${PROJECT_SOURCE_DIR} -DSTAMP=${stamp}
            "-DHIDDEN=${hidden}" -P ${FL_LAYER_CHECK_SCRIPT}
    DEPENDS ${srcs} ${FL_LAYER_CHECK_SCRIPT}
    COMMENT "Checking layer boundary of ${name}")
  add_custom_target(${name}_layercheck DEPENDS ${stamp})
  add_dependencies(${name} ${name}_layercheck)
endfunction()

# The interface headers of platform/ (platform/<service>/<name>.h) are what gameplay sees, so
# they obey the same rule; backends keep third-party headers in their own subfolders.
function(fl_check_platform_interfaces)
  file(GLOB headers ${PROJECT_SOURCE_DIR}/platform/*/*.h)
  set(stamp ${CMAKE_BINARY_DIR}/platform_interfaces.layercheck)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DFILES="${headers}" -DROOT=${PROJECT_SOURCE_DIR} -DSTAMP=${stamp}
            -P ${FL_LAYER_CHECK_SCRIPT}
    DEPENDS ${headers} ${FL_LAYER_CHECK_SCRIPT}
    COMMENT "Checking that platform interface headers stay free of third-party headers")
  add_custom_target(platform_interfaces_layercheck ALL DEPENDS ${stamp})
endfunction()

# Component types register themselves from static initialisers; link their libraries whole so
# that the linker keeps every registration (scene files name types the code never mentions).
function(fl_link_components target)
  # The whole archives go among the link options, ahead of every object and library, so that no
  # ordinary mention of the same library elsewhere on the line can load a member twice; the
  # libraries also stay ordinary link items, so their own dependencies follow them.
  foreach(lib ${ARGN})
    # One SHELL: group per library: CMake would merge repeated plain flags.
    target_link_options(${target} PRIVATE "SHELL:-Wl,--whole-archive $<TARGET_FILE:${lib}> -Wl,--no-whole-archive")
    add_dependencies(${target} ${lib})
  endforeach()
  target_link_libraries(${target} PRIVATE ${ARGN})
endfunction()
