# Imported targets for the libraries that scripts/build-deps.sh cross-builds into
# VELLUMAR_DEPS_PREFIX, and for the header-only ones that come from Debian's -dev packages.
if(NOT VELLUMAR_DEPS_PREFIX OR NOT EXISTS "${VELLUMAR_DEPS_PREFIX}/.complete")
  message(FATAL_ERROR "VELLUMAR_DEPS_PREFIX must name a finished dependency build (run scripts/setup.sh)")
endif()
set(_deps "${VELLUMAR_DEPS_PREFIX}")

function(vellumar_import_library name)
  cmake_parse_arguments(L "" "" "LIBS;INCLUDES;DEFINES;SYSTEM_LIBS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(_files)
  foreach(lib IN LISTS L_LIBS)
    list(APPEND _files "${_deps}/lib/${lib}")
  endforeach()
  set_target_properties(${name} PROPERTIES
    INTERFACE_LINK_LIBRARIES "${_files};${L_SYSTEM_LIBS}"
    INTERFACE_INCLUDE_DIRECTORIES "${L_INCLUDES}"
    INTERFACE_COMPILE_DEFINITIONS "${L_DEFINES}")
endfunction()

vellumar_import_library(dep::protobuf LIBS libprotobuf.a INCLUDES "${_deps}/include")
vellumar_import_library(dep::luajit LIBS libluajit-5.1.a INCLUDES "${_deps}/include/luajit-2.1")
vellumar_import_library(dep::tinyxml LIBS libtinyxml.a INCLUDES "${_deps}/include" DEFINES TIXML_USE_STL)
vellumar_import_library(dep::pugixml LIBS libpugixml.a INCLUDES "${_deps}/include")
vellumar_import_library(dep::curl LIBS libcurl.a INCLUDES "${_deps}/include" DEFINES CURL_STATICLIB
  SYSTEM_LIBS "ws2_32;crypt32;bcrypt;advapi32")
vellumar_import_library(dep::vorbisfile LIBS libvorbisfile.a libvorbis.a libogg.a INCLUDES "${_deps}/include")

# Header-only, from Debian's -dev packages (the headers are the same for every target).
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/header-only/boost-root" "${CMAKE_BINARY_DIR}/header-only/json-root")
foreach(pair "boost:/usr/include/boost:boost-root/boost" "json:/usr/include/nlohmann:json-root/nlohmann")
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 from)
  list(GET pair 2 to)
  # A link keeps the rest of /usr/include (the Linux headers) off the Windows include path.
  if(NOT EXISTS "${CMAKE_BINARY_DIR}/header-only/${to}")
    file(CREATE_LINK "${from}" "${CMAKE_BINARY_DIR}/header-only/${to}" SYMBOLIC)
  endif()
endforeach()
add_library(dep::boost INTERFACE IMPORTED GLOBAL)
set_target_properties(dep::boost PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_BINARY_DIR}/header-only/boost-root"
  INTERFACE_COMPILE_DEFINITIONS "BOOST_ALL_NO_LIB")
add_library(dep::json INTERFACE IMPORTED GLOBAL)
set_target_properties(dep::json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_BINARY_DIR}/header-only/json-root")

find_program(VELLUMAR_PROTOC protoc PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
find_program(VELLUMAR_HOST_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

set(GTest_DIR "${_deps}/lib/cmake/GTest")
find_package(GTest CONFIG REQUIRED)
