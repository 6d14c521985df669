# Scene packs are content made at build time from readable descriptions by
# make_pack.py, running on the host's /usr/bin/python3 with a Python module
# that the host's protoc generates from src/Scene/Scene.proto: the tool and
# the player share that one schema and nothing else.
#
# vellumar_scene_packs(TARGET <target> OUTPUT_DIR <dir> DESCRIPTIONS <a.json> ...
#                      [EXPECTED_VALUES])
# writes <dir>/<a>.SSS for every description <a>.json; EXPECTED_VALUES also
# writes <dir>/<a>.expected.json, the values a reader must find in the pack.
include_guard(GLOBAL)

# Cache variables: the guard above skips this file in every folder after the
# first, and these must be seen from all of them.
set(VELLUMAR_SCENEPACK_TOOL_DIR "${CMAKE_CURRENT_LIST_DIR}" CACHE INTERNAL "")
set(VELLUMAR_SCENEPACK_PROTO "${PROJECT_SOURCE_DIR}/src/Scene/Scene.proto" CACHE INTERNAL "")
set(VELLUMAR_SCENEPACK_PROTO_DIR "${CMAKE_BINARY_DIR}/tools/scenepack/proto" CACHE INTERNAL "")

function(_vellumar_scenepack_proto_module)
  if(TARGET VellumarScenePackProto)
    return()
  endif()
  set(_module "${VELLUMAR_SCENEPACK_PROTO_DIR}/Scene_pb2.py")
  add_custom_command(
    OUTPUT "${_module}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${VELLUMAR_SCENEPACK_PROTO_DIR}"
    COMMAND "${VELLUMAR_PROTOC}" --python_out=${VELLUMAR_SCENEPACK_PROTO_DIR}
            -I "${PROJECT_SOURCE_DIR}/src/Scene" "${VELLUMAR_SCENEPACK_PROTO}"
    DEPENDS "${VELLUMAR_SCENEPACK_PROTO}"
    COMMENT "Generating the scene-pack schema module for the pack tool"
    VERBATIM)
  add_custom_target(VellumarScenePackProto DEPENDS "${_module}")
endfunction()

function(vellumar_scene_packs)
  cmake_parse_arguments(P "EXPECTED_VALUES" "TARGET;OUTPUT_DIR" "DESCRIPTIONS" ${ARGN})
  if(NOT P_TARGET OR NOT P_OUTPUT_DIR OR NOT P_DESCRIPTIONS)
    message(FATAL_ERROR "vellumar_scene_packs needs TARGET, OUTPUT_DIR and DESCRIPTIONS")
  endif()
  _vellumar_scenepack_proto_module()
  file(GLOB_RECURSE _tool_sources CONFIGURE_DEPENDS "${VELLUMAR_SCENEPACK_TOOL_DIR}/scenepack/*.py")
  list(APPEND _tool_sources "${VELLUMAR_SCENEPACK_TOOL_DIR}/make_pack.py")
  file(MAKE_DIRECTORY "${P_OUTPUT_DIR}")
  set(_all_outputs)
  foreach(_description IN LISTS P_DESCRIPTIONS)
    get_filename_component(_description "${_description}" ABSOLUTE)
    get_filename_component(_name "${_description}" NAME_WE)
    set(_pack "${P_OUTPUT_DIR}/${_name}.SSS")
    set(_outputs "${_pack}")
    set(_expected_args)
    if(P_EXPECTED_VALUES)
      list(APPEND _outputs "${P_OUTPUT_DIR}/${_name}.expected.json")
      set(_expected_args --expected "${P_OUTPUT_DIR}/${_name}.expected.json")
    endif()
    add_custom_command(
      OUTPUT ${_outputs}
      COMMAND "${VELLUMAR_HOST_PYTHON}" "${VELLUMAR_SCENEPACK_TOOL_DIR}/make_pack.py"
              --proto-dir "${VELLUMAR_SCENEPACK_PROTO_DIR}" --output "${_pack}" ${_expected_args}
              --depfile "${P_OUTPUT_DIR}/${_name}.d" "${_description}"
      DEPENDS "${_description}" ${_tool_sources} "${VELLUMAR_SCENEPACK_PROTO_DIR}/Scene_pb2.py"
      DEPFILE "${P_OUTPUT_DIR}/${_name}.d"
      COMMENT "Making scene pack ${_name}.SSS"
      VERBATIM)
    list(APPEND _all_outputs ${_outputs})
  endforeach()
  add_custom_target(${P_TARGET} ALL DEPENDS ${_all_outputs})
  add_dependencies(${P_TARGET} VellumarScenePackProto)
endfunction()
