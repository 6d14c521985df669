# The player's built-in music, Music01.ogg, made at build time by
# make_music.py from the score it holds (MIDI by python3-mido, rendered by
# fluidsynth with the General MIDI sound font, reverb and compression by sox,
# encoded by oggenc).
#
# Gives:
#   target VellumarMusic                 builds the music
#   global property VELLUMAR_MUSIC       the Ogg file (absolute path), for the
#                                        player's .rc to embed as RCDATA
#                                        "MUSIC01.OGG"
# A .rc that embeds it needs it as OBJECT_DEPENDS and its target
# add_dependencies(<target> VellumarMusic).
include_guard(GLOBAL)

find_program(VELLUMAR_HOST_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
set(_music_dir "${CMAKE_BINARY_DIR}/music")
set(_music "${_music_dir}/Music01.ogg")
set(_music_tool "${CMAKE_CURRENT_LIST_DIR}/make_music.py")
add_custom_command(
  OUTPUT "${_music}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${_music_dir}"
  COMMAND "${VELLUMAR_HOST_PYTHON}" "${_music_tool}" "${_music}" --work "${_music_dir}/work"
  # The render's large intermediate files are not kept.
  COMMAND "${CMAKE_COMMAND}" -E rm -rf "${_music_dir}/work"
  DEPENDS "${_music_tool}"
  COMMENT "Making the built-in music"
  VERBATIM)
add_custom_target(VellumarMusic ALL DEPENDS "${_music}")
set_property(GLOBAL PROPERTY VELLUMAR_MUSIC "${_music}")

