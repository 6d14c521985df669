# Writes the module-definition file that makes the player export the Lua C
# API (lua_*, luaL_*, luaopen_*, luaJIT_*) of the LuaJIT library it links, so
# that native Lua modules can bind to the interpreter inside the player.
# Usage: cmake -DNM=<nm> -DLIBRARY=<libluajit.a> -DOUTPUT=<file.def> -P WriteLuaExports.cmake
execute_process(COMMAND "${NM}" -g --defined-only "${LIBRARY}"
  OUTPUT_VARIABLE _symbols RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "${NM} could not list ${LIBRARY}")
endif()
# Function symbols of the API; 32-bit Windows names carry a leading underscore.
string(REGEX MATCHALL " T _?(lua_|luaL_|luaopen_|luaJIT_)[A-Za-z0-9_]+" _lines "${_symbols}")
set(_names)
foreach(_line IN LISTS _lines)
  string(REGEX REPLACE "^ T _?" "" _name "${_line}")
  list(APPEND _names "${_name}")
endforeach()
list(REMOVE_DUPLICATES _names)
list(SORT _names)
list(LENGTH _names _count)
if(_count LESS 100)
  message(FATAL_ERROR "${LIBRARY} defines only ${_count} Lua API functions")
endif()
list(JOIN _names "\n  " _body)
set(_text "EXPORTS\n  ${_body}\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" _old)
  if(_old STREQUAL _text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${_text}")
