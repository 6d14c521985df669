# The player's loading-screen picture, drawn at build time by
# make_loading_screen.py (PIL) with a DejaVu face for the product name.
#
# Gives:
#   target VellumarLoadingScreen                builds the picture
#   global property VELLUMAR_LOADING_SCREEN     the JPEG (absolute path), for
#                                               a program's .rc to embed as
#                                               RCDATA 104
# A .rc that embeds the picture needs it as OBJECT_DEPENDS (windres does not
# report embedded files) and its target add_dependencies(<target>
# VellumarLoadingScreen).
include_guard(GLOBAL)

find_program(VELLUMAR_HOST_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT VELLUMAR_HOST_PYTHON)
  message(FATAL_ERROR "The loading-screen tool needs the host's /usr/bin/python3 with python3-pil")
endif()
set(VELLUMAR_TITLE_FACE "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf" CACHE FILEPATH
  "TrueType face of the product name on the loading screen")

set(_loading_screen "${CMAKE_BINARY_DIR}/loadingscreen/LoadingScreen.jpg")
set(_loading_tool "${CMAKE_CURRENT_LIST_DIR}/make_loading_screen.py")
add_custom_command(
  OUTPUT "${_loading_screen}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/loadingscreen"
  COMMAND "${VELLUMAR_HOST_PYTHON}" "${_loading_tool}" --font "${VELLUMAR_TITLE_FACE}" --output "${_loading_screen}"
  DEPENDS "${_loading_tool}" "${VELLUMAR_TITLE_FACE}"
  COMMENT "Drawing the loading-screen picture"
  VERBATIM)
add_custom_target(VellumarLoadingScreen ALL DEPENDS "${_loading_screen}")
set_property(GLOBAL PROPERTY VELLUMAR_LOADING_SCREEN "${_loading_screen}")
