# The player's scene packs, made at build time by the pack tool from the
# descriptions beside this file (Vellumar.SSS, Space.SSS, Planets.SSS and
# Skybox2048.SSS). A program embeds them as RCDATA resources named after
# their files, where the main storage finds them by name.
#
# Gives:
#   target VellumarPacks                    builds the four packs
#   global property VELLUMAR_PACKS_DIR      the folder that holds them
#   global property VELLUMAR_PACK_FILES     the four files, for OBJECT_DEPENDS
#                                           of a .rc (windres does not report
#                                           the files it embeds)
include_guard(GLOBAL)
include("${PROJECT_SOURCE_DIR}/tools/scenepack/ScenePackTool.cmake")

set(_packs_dir "${CMAKE_BINARY_DIR}/packs")
set(_pack_descriptions)
set(_pack_files)
foreach(_name IN ITEMS Vellumar Space Planets Skybox2048)
  list(APPEND _pack_descriptions "${CMAKE_CURRENT_LIST_DIR}/${_name}.json")
  list(APPEND _pack_files "${_packs_dir}/${_name}.SSS")
endforeach()
vellumar_scene_packs(TARGET VellumarPacks OUTPUT_DIR "${_packs_dir}" DESCRIPTIONS ${_pack_descriptions})
set_property(GLOBAL PROPERTY VELLUMAR_PACKS_DIR "${_packs_dir}")
set_property(GLOBAL PROPERTY VELLUMAR_PACK_FILES "${_pack_files}")
