# The layer boundary. Gameplay libraries (game/, player/, weapons/, npc/, ads/, sky/) may include
# only the project's own headers and the C++ standard library. Every gameplay target gets a
# pre-build check that fails the build on any other include, so a gameplay file that reaches
# for Bullet, SDL, OpenAL, SQLite, ImGui or nlohmann does not compile.
set(FL_LAYER_CHECK_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/CheckLayer.cmake)

function(fl_gameplay_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;HEADER_DIRS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${FL_WARNINGS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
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
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DFILES="${srcs}" -DROOT=${PROJECT_SOURCE_DIR} -DSTAMP=${stamp}
            -P ${FL_LAYER_CHECK_SCRIPT}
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
