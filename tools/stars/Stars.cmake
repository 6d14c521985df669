# The star catalogue "STARS.BIN" and the star sprite "Star01.dds", made at
# build time by make_stars.py from the star files of Debian's kstars-data
# and xplanet packages (scripts/setup.sh installs both).
#
# Gives:
#   target VellumarStars                     builds both files
#   global property VELLUMAR_STARS_DIR       the folder that holds them, for a
#                                            program's .rc to embed as RCDATA
# A .rc that embeds them needs them as OBJECT_DEPENDS (windres does not report
# embedded files) and its target add_dependencies(<target> VellumarStars).
include_guard(GLOBAL)

set(VELLUMAR_KSTARS_DATA "/usr/share/kstars" CACHE PATH "Folder of the KStars star files")
set(VELLUMAR_BRIGHT_STAR_CATALOGUE "/usr/share/xplanet/stars/BSC" CACHE FILEPATH
  "The Bright Star Catalogue as text (xplanet)")

set(_stars_dir "${CMAKE_BINARY_DIR}/stars")
set(_stars_tool "${CMAKE_CURRENT_LIST_DIR}/make_stars.py")
add_custom_command(
  OUTPUT "${_stars_dir}/STARS.BIN" "${_stars_dir}/Star01.dds"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${_stars_dir}"
  COMMAND "${VELLUMAR_HOST_PYTHON}" "${_stars_tool}" --kstars "${VELLUMAR_KSTARS_DATA}"
          --bsc "${VELLUMAR_BRIGHT_STAR_CATALOGUE}" --catalogue "${_stars_dir}/STARS.BIN"
          --sprite "${_stars_dir}/Star01.dds"
  DEPENDS "${_stars_tool}" "${VELLUMAR_KSTARS_DATA}/namedstars.dat" "${VELLUMAR_KSTARS_DATA}/unnamedstars.dat"
          "${VELLUMAR_KSTARS_DATA}/starnames.dat" "${VELLUMAR_BRIGHT_STAR_CATALOGUE}"
  COMMENT "Making the star catalogue and the star sprite"
  VERBATIM)
add_custom_target(VellumarStars ALL DEPENDS "${_stars_dir}/STARS.BIN" "${_stars_dir}/Star01.dds")
set_property(GLOBAL PROPERTY VELLUMAR_STARS_DIR "${_stars_dir}")
