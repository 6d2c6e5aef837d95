# Fails when a gameplay source includes anything but the C++ standard library or the
# project's own headers (quoted paths that exist under the source root).
set(std_headers algorithm any array atomic bit bitset cassert cctype cerrno cfloat charconv chrono
  cinttypes climits cmath compare complex concepts condition_variable coroutine csignal cstdarg
  cstddef cstdint cstdio cstdlib cstring ctime deque exception execution expected filesystem format
  forward_list fstream functional future initializer_list iomanip ios iosfwd iostream istream
  iterator limits list locale map memory memory_resource mutex new numbers numeric optional ostream
  queue random ranges ratio regex set shared_mutex source_location span sstream stack stdexcept
  stop_token streambuf string string_view system_error thread tuple type_traits typeindex typeinfo
  unordered_map unordered_set utility valarray variant vector version)
string(REPLACE " " ";" FILES "${FILES}")
foreach(f ${FILES})
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(line MATCHES "<([^>]+)>")
      list(FIND std_headers "${CMAKE_MATCH_1}" idx)
      if(idx LESS 0)
        message(FATAL_ERROR "${f}: gameplay code may not include <${CMAKE_MATCH_1}>; reach the engine through platform/ headers")
      endif()
    elseif(line MATCHES "\"([^\"]+)\"")
      set(inc "${CMAKE_MATCH_1}")
      get_filename_component(here ${f} DIRECTORY)
      # Backends live one folder below their service (platform/physics/bullet/...): only the
      # service's interface headers, platform/<service>/<name>.h, are open to gameplay.
      if(inc MATCHES "^platform/[^/]+/[^/]+/")
        message(FATAL_ERROR "${f}: gameplay code may not include the backend header \"${inc}\"")
      endif()
      if(NOT EXISTS "${ROOT}/${inc}" AND NOT EXISTS "${here}/${inc}")
        message(FATAL_ERROR "${f}: include \"${inc}\" is not a project header")
      endif()
    endif()
  endforeach()
endforeach()
file(WRITE ${STAMP} "ok\n")
