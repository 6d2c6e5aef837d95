# Fails when two source files define a class or struct of the same qualified name outside an
# anonymous namespace. Two such definitions in one program break the one-definition rule: their
# inline members (implicit destructors, constructors) share one mangled name, the linker keeps
# whichever it meets first, and a Debug build (where nothing is inlined) then runs one type's
# destructor on the other. The compiler and the linker say nothing, so this check does.
#
# It reads namespace-scope definitions (a `class` or `struct` at the start of a line, the way this
# code base writes them) and tracks `namespace X {` ... `}  // namespace X` blocks. Types in an
# anonymous namespace are file-local and skipped. Usage:
#   cmake -DROOT=<source root> [-DDIRS="platform;game;..."] [-DSTAMP=<file>] -P CheckDuplicateTypes.cmake
if(NOT DIRS)
  set(DIRS platform game player weapons npc ads sky app tests bench tools)
endif()
string(REPLACE " " ";" DIRS "${DIRS}")
set(files)
foreach(d ${DIRS})
  if(EXISTS ${ROOT}/${d})
    file(GLOB_RECURSE found ${ROOT}/${d}/*.h ${ROOT}/${d}/*.cpp)
    list(APPEND files ${found})
  endif()
endforeach()
list(SORT files)

set(defined_names)
set(problems "")
foreach(f ${files})
  file(STRINGS ${f} lines REGEX "^(namespace|}.*// *namespace|class |struct |template)")
  set(stack)
  set(lineno 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "^namespace ([A-Za-z_][A-Za-z0-9_:]*) *{")
      list(APPEND stack "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^namespace *{")
      list(APPEND stack "<anon>")
    elseif(line MATCHES "^}.*// *namespace")
      list(LENGTH stack n)
      if(n GREATER 0)
        list(POP_BACK stack)
      endif()
    elseif(line MATCHES "^(template *<.*> *)?(class|struct) +([A-Za-z_][A-Za-z0-9_]*)( +final)?( *:[^:].*| *{.*| *)$")
      set(name "${CMAKE_MATCH_3}")
      if(line MATCHES ";[ \t]*$" AND NOT line MATCHES "{")
        continue()  # a forward declaration
      endif()
      list(FIND stack "<anon>" anon)
      if(anon GREATER -1)
        continue()
      endif()
      list(JOIN stack "::" ns)
      set(qualified "${ns}::${name}")
      string(MAKE_C_IDENTIFIER "${qualified}" key)
      file(RELATIVE_PATH rel ${ROOT} ${f})
      if(DEFINED seen_${key})
        if(NOT seen_${key} STREQUAL rel)
          string(APPEND problems "  ${qualified}: ${seen_${key}} and ${rel}\n")
        endif()
      else()
        set(seen_${key} "${rel}")
      endif()
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Types defined twice under one name (one-definition rule; rename one or move it "
                      "into an anonymous namespace):\n${problems}")
endif()
if(STAMP)
  file(WRITE ${STAMP} "ok\n")
endif()
