# Fails when a gameplay source includes anything but the C++ standard library or what gameplay
# may see: the interface headers of platform/ (platform/<service>/<name>.h, minus the loop-only
# ones listed in HIDDEN) and the gameplay folders. Every quoted include is resolved the way the
# compiler resolves it (the including file's folder first, then the include root) and the real
# path is checked, so "../../platform/prefs/sqlite/sqlite_prefs.h" fails like its plain form.
# Arguments: FILES (the sources and headers), ROOT (the source root), STAMP (written on success),
# HIDDEN (root-relative headers gameplay may not include; optional).
set(std_headers algorithm any array atomic bit bitset cassert cctype cerrno cfloat charconv chrono
  cinttypes climits cmath compare complex concepts condition_variable coroutine csignal cstdarg
  cstddef cstdint cstdio cstdlib cstring ctime deque exception execution expected filesystem format
  forward_list fstream functional future initializer_list iomanip ios iosfwd iostream istream
  iterator limits list locale map memory memory_resource mutex new numbers numeric optional ostream
  queue random ranges ratio regex set shared_mutex source_location span sstream stack stdexcept
  stop_token streambuf string string_view system_error thread tuple type_traits typeindex typeinfo
  unordered_map unordered_set utility valarray variant vector version)
string(REPLACE " " ";" FILES "${FILES}")
string(REPLACE " " ";" HIDDEN "${HIDDEN}")
get_filename_component(root_real "${ROOT}" REALPATH)
set(failures "")
foreach(f ${FILES})
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include")
  get_filename_component(here ${f} DIRECTORY)
  foreach(line ${lines})
    if(line MATCHES "<([^>]+)>")
      list(FIND std_headers "${CMAKE_MATCH_1}" idx)
      if(idx LESS 0)
        string(APPEND failures "${f}: gameplay code may not include <${CMAKE_MATCH_1}>; reach the engine through platform/ headers\n")
      endif()
    elseif(line MATCHES "\"([^\"]+)\"")
      set(inc "${CMAKE_MATCH_1}")
      if(EXISTS "${here}/${inc}")
        get_filename_component(resolved "${here}/${inc}" REALPATH)
      elseif(EXISTS "${ROOT}/${inc}")
        get_filename_component(resolved "${ROOT}/${inc}" REALPATH)
      else()
        string(APPEND failures "${f}: include \"${inc}\" is not a project header\n")
        continue()
      endif()
      file(RELATIVE_PATH rel "${root_real}" "${resolved}")
      if(rel MATCHES "^\\.\\./")
        string(APPEND failures "${f}: include \"${inc}\" lies outside the project\n")
      elseif(rel MATCHES "^platform/[^/]+/[^/]+/")
        # Backends live one folder below their service (platform/physics/bullet/...).
        string(APPEND failures "${f}: gameplay code may not include the backend header \"${rel}\" (written \"${inc}\")\n")
      elseif(rel MATCHES "^platform/")
        list(FIND HIDDEN "${rel}" hidden)
        if(hidden GREATER -1)
          string(APPEND failures "${f}: \"${rel}\" belongs to the engine loop, not to gameplay\n")
        endif()
      elseif(NOT rel MATCHES "^(game|player|weapons|npc|ads|sky)/")
        string(APPEND failures "${f}: gameplay code may not include \"${rel}\" (written \"${inc}\")\n")
      endif()
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "Layer boundary:\n${failures}")
endif()
if(STAMP)
  file(WRITE ${STAMP} "ok\n")
endif()
