# The nine lens-flare pictures "Flare01.jpg" to "Flare09.jpg", drawn at build
# time by make_flares.py (PIL).
#
# Gives:
#   target VellumarFlares                    builds the pictures
#   global property VELLUMAR_FLARES_DIR      the folder that holds them, for
#                                            a program's .rc to embed as RCDATA
# A .rc that embeds them needs them as OBJECT_DEPENDS (windres does not report
# embedded files) and its target add_dependencies(<target> VellumarFlares).
include_guard(GLOBAL)

set(_flares_dir "${CMAKE_BINARY_DIR}/flares")
set(_flares_tool "${CMAKE_CURRENT_LIST_DIR}/make_flares.py")
set(_flares_files)
foreach(_i 1 2 3 4 5 6 7 8 9)
  list(APPEND _flares_files "${_flares_dir}/Flare0${_i}.jpg")
endforeach()
add_custom_command(
  OUTPUT ${_flares_files}
  COMMAND "${VELLUMAR_HOST_PYTHON}" "${_flares_tool}" --output-dir "${_flares_dir}"
  DEPENDS "${_flares_tool}"
  COMMENT "Drawing the lens-flare pictures"
  VERBATIM)
add_custom_target(VellumarFlares ALL DEPENDS ${_flares_files})
set_property(GLOBAL PROPERTY VELLUMAR_FLARES_DIR "${_flares_dir}")
