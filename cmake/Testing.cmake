# GoogleTest programs run by CTest under Wine. Every test runs inside the harness
# (tests/WineHarness): one throw-away WINEPREFIX and one virtual X display per test run,
# set up and torn down by the fixture tests below.
set(VELLUMAR_HARNESS_DIR "${CMAKE_BINARY_DIR}/harness")
file(MAKE_DIRECTORY "${VELLUMAR_HARNESS_DIR}")
configure_file("${PROJECT_SOURCE_DIR}/tests/WineHarness/wine-run.sh.in" "${VELLUMAR_HARNESS_DIR}/wine-run.sh"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE
  @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR "${VELLUMAR_HARNESS_DIR}/wine-run.sh")

# Wine's debugger answers an unhandled exception with a backtrace and then ends
# the program with exit status 0, so a test program that crashes would pass on
# its exit status alone. Its report's first line marks such a run as failed.
set(VELLUMAR_CRASH_REPORT_LINE "Unhandled exception: ")

add_test(NAME harness.start COMMAND "${PROJECT_SOURCE_DIR}/tests/WineHarness/start.sh" "${VELLUMAR_HARNESS_DIR}")
add_test(NAME harness.stop COMMAND "${PROJECT_SOURCE_DIR}/tests/WineHarness/stop.sh" "${VELLUMAR_HARNESS_DIR}")
set_tests_properties(harness.start PROPERTIES FIXTURES_SETUP wine_harness TIMEOUT 600)
set_tests_properties(harness.stop PROPERTIES FIXTURES_CLEANUP wine_harness)

# vellumar_add_test(NAME n SOURCES ... [LIBS ...] [RESOURCES file.rc ...] [DISPLAY] [TIMEOUT s])
# DISPLAY marks tests that draw or read the screen: they take the display one at a
# time, so that screen captures never see another test's window.
function(vellumar_add_test)
  cmake_parse_arguments(T "DISPLAY" "NAME;TIMEOUT" "SOURCES;LIBS;RESOURCES" ${ARGN})
  if(NOT T_NAME OR NOT T_SOURCES)
    message(FATAL_ERROR "vellumar_add_test needs NAME and SOURCES")
  endif()
  add_executable(${T_NAME} ${T_SOURCES} ${T_RESOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED wine_harness TIMEOUT ${T_TIMEOUT}
    FAIL_REGULAR_EXPRESSION "${VELLUMAR_CRASH_REPORT_LINE}")
  if(T_DISPLAY)
    set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK screen LABELS display)
  endif()
endfunction()

# A test that runs a shell script (for end-to-end checks of the built programs); the
# script gets the harness's wine wrapper as VELLUMAR_WINE.
function(vellumar_add_script_test)
  cmake_parse_arguments(T "DISPLAY" "NAME;SCRIPT;TIMEOUT" "ARGS;DEPENDS" ${ARGN})
  add_test(NAME ${T_NAME} COMMAND bash "${T_SCRIPT}" ${T_ARGS} WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED wine_harness TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "VELLUMAR_WINE=${VELLUMAR_HARNESS_DIR}/wine-run.sh" FAIL_REGULAR_EXPRESSION "${VELLUMAR_CRASH_REPORT_LINE}")
  if(T_DISPLAY)
    set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK screen LABELS display)
  endif()
endfunction()

# vellumar_lock_registry(name): the test reads or writes the maker's registry key,
# which the tests take one at a time (on top of any lock the test already holds).
function(vellumar_lock_registry name)
  get_test_property(${name} RESOURCE_LOCK _locks)
  if(NOT _locks)
    set(_locks "")
  endif()
  list(APPEND _locks corvanta_registry)
  set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${_locks}")
endfunction()
