# Runs the layer check on each fixture and compares the outcome with the expected one:
#   cmake -DROOT=<source root> -DCHECK=<CheckLayer.cmake> -P layer_check_test.cmake
set(dir ${CMAKE_CURRENT_LIST_DIR}/fixtures/game/mission)
# fixture | expected: "ok" or a part of the failure message
set(cases
  "relative_backend_include.cpp|may not include the backend header \"platform/prefs/sqlite/sqlite_prefs.h\""
  "plain_backend_include.cpp|may not include the backend header \"platform/physics/bullet/native.h\""
  "third_party_include.cpp|may not include <SDL.h>"
  "loop_header_include.cpp|\"platform/core/services.h\" belongs to the engine loop"
  "engine_loop_include.cpp|may not include the backend header \"platform/core/loop/engine_loop.h\""
  "outside_include.cpp|may not include \"tests/core/engine_fixture.h\""
  "relative_interface_include.cpp|ok")
set(failed "")
foreach(c ${cases})
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 file)
  list(GET parts 1 expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -DFILES=${dir}/${file} -DROOT=${ROOT} "-DHIDDEN=platform/core/services.h"
                          -P ${CHECK}
                  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
  if(expected STREQUAL "ok")
    if(NOT rc EQUAL 0)
      string(APPEND failed "${file}: expected to pass, got:\n${err}\n")
    endif()
  else()
    string(REPLACE "\n" " " flat "${err}")
    string(REGEX REPLACE " +" " " flat "${flat}")
    string(FIND "${flat}" "${expected}" at)
    if(rc EQUAL 0 OR at EQUAL -1)
      string(APPEND failed "${file}: expected a failure with '${expected}', got (status ${rc}):\n${err}\n")
    endif()
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "${failed}")
endif()
