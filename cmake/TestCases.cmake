# The cases of a GoogleTest program as ctest tests, discovered before they
# run, with what makes their verdict. Test discovery marks a case skipped
# when its output holds GoogleTest's skip line, whatever its exit code; so
# each case runs through test-exit.sh (before the program's emulator), which
# ends the case's output with the exit code the run's verdict reads
# (scripts/test-reruns.py). The project's test programs and the test run's
# own tests on a scratch project (tests/tools/check_run_ctest.py) both take
# their cases from here.
include(GoogleTest)

# PROPERTIES: test properties of every case.
function(vel_discover_test_cases target)
  cmake_parse_arguments(ARG "" "WORKING_DIRECTORY" "PROPERTIES" ${ARGN})
  set(executor ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/test-exit.sh)
  get_target_property(emulator ${target} CROSSCOMPILING_EMULATOR)
  if(emulator)
    list(APPEND executor ${emulator})
  endif()
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${executor}")
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY}
    PROPERTIES ${ARG_PROPERTIES})
endfunction()
