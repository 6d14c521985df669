# Writes the resource script of the "BUILDHASH" resource: the commit the
# program was built from, or "unknown" outside a git checkout. The file is
# replaced only when the text changes, so an unchanged build links nothing.
# Usage: cmake -DSOURCE_DIR=<repo> -DOUTPUT=<file.rc> -P WriteBuildHash.cmake
execute_process(
  COMMAND git rev-parse HEAD
  WORKING_DIRECTORY "${SOURCE_DIR}"
  OUTPUT_VARIABLE build_hash
  RESULT_VARIABLE git_result
  OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_QUIET)
if(NOT git_result EQUAL 0 OR build_hash STREQUAL "")
  set(build_hash "unknown")
endif()
file(WRITE "${OUTPUT}.tmp" "BUILDHASH RCDATA\nBEGIN\n  \"${build_hash}\\0\"\nEND\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${OUTPUT}.tmp" "${OUTPUT}")
file(REMOVE "${OUTPUT}.tmp")
