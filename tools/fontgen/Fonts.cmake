# The player's bitmap fonts, made at build time by make_font.py (PIL over
# FreeType) from the DejaVu faces that Debian's fonts-dejavu-core ships.
#
# Gives:
#   target VellumarFonts               builds every font
#   global property VELLUMAR_FONT_FILES the font files (absolute paths)
#   global property VELLUMAR_FONTS_RC   a resource script with one RCDATA per
#                                       font, named after the file, for a
#                                       program's .rc to #include
# A target that embeds or reads the fonts needs add_dependencies(<target>
# VellumarFonts); one whose .rc includes the script also needs the fonts as
# OBJECT_DEPENDS of that .rc, so that new fonts rebuild the resources.
include_guard(GLOBAL)

# The host's Python with python3-pil (Debian's, not a shim that lacks PIL).
if(NOT VELLUMAR_HOST_PYTHON)
  find_program(VELLUMAR_HOST_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
endif()
set(VELLUMAR_FONT_FACES "/usr/share/fonts/truetype/dejavu" CACHE PATH "Folder of the DejaVu TrueType faces")

# file name | face | code page of the 8-bit characters | line height | picture size
set(_vellumar_fonts
  "NEWFONT.FNT|DejaVuSans.ttf|cp1252|43|512"   # overlay text, Western languages
  "RUSFONT.FNT|DejaVuSans.ttf|cp1251|43|512"   # overlay text, Cyrillic languages
  "SMALLFONT.FNT|DejaVuSans.ttf|cp1252|12|256" # debug texts
)

set(_font_dir "${CMAKE_BINARY_DIR}/fonts")
set(_font_tool "${CMAKE_CURRENT_LIST_DIR}/make_font.py")
set(_font_files "")
set(_font_rc "// Made by the build from tools/fontgen/Fonts.cmake.\n")
foreach(_row IN LISTS _vellumar_fonts)
  string(REPLACE "|" ";" _fields "${_row}")
  list(GET _fields 0 _name)
  list(GET _fields 1 _face)
  list(GET _fields 2 _code_page)
  list(GET _fields 3 _line_height)
  list(GET _fields 4 _size)
  set(_output "${_font_dir}/${_name}")
  add_custom_command(
    OUTPUT "${_output}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${_font_dir}"
    COMMAND "${VELLUMAR_HOST_PYTHON}" "${_font_tool}" --face "${VELLUMAR_FONT_FACES}/${_face}"
            --code-page ${_code_page} --line-height ${_line_height} --texture-size ${_size} --output "${_output}"
    DEPENDS "${_font_tool}" "${VELLUMAR_FONT_FACES}/${_face}"
    COMMENT "Making font ${_name}"
    VERBATIM)
  list(APPEND _font_files "${_output}")
  string(APPEND _font_rc "${_name} RCDATA \"${_output}\"\n")
endforeach()

add_custom_target(VellumarFonts ALL DEPENDS ${_font_files})
file(GENERATE OUTPUT "${_font_dir}/fonts.rc" CONTENT "${_font_rc}")
set_property(GLOBAL PROPERTY VELLUMAR_FONT_FILES "${_font_files}")
set_property(GLOBAL PROPERTY VELLUMAR_FONTS_RC "${_font_dir}/fonts.rc")
