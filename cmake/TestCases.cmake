# The cases of a GoogleTest program as ctest tests, discovered before they
# run, with what makes their verdict. Each case runs through test-exit.sh
# (before the program's emulator), which passes a case only on GoogleTest's
# verdict line for it and exit code 0, read in the whole output, and ends the
# output with both; test discovery marks a case skipped when its output holds
# GoogleTest's skip line, whatever its exit code, so the run's verdict
# (scripts/test-reruns.py) reads that last line. The project's test programs and the test run's
# own tests on a scratch project (tests/tools/check_run_ctest.py) both take
# their cases from here.
include(GoogleTest)

# PROPERTIES: test properties of every case. LAUNCHER: a program (with its
# options) that runs the case's program after the emulator: the project's
# test launcher (tests/support/TestLauncher.cpp), which holds the case's
# programs in a job that ends them with the case.
function(vel_discover_test_cases target)
  cmake_parse_arguments(ARG "" "WORKING_DIRECTORY" "PROPERTIES;LAUNCHER" ${ARGN})
  set(executor ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/test-exit.sh)
  get_target_property(emulator ${target} CROSSCOMPILING_EMULATOR)
  if(emulator)
    list(APPEND executor ${emulator})
  endif()
  list(APPEND executor ${ARG_LAUNCHER})
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${executor}")
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY}
    PROPERTIES ${ARG_PROPERTIES})
endfunction()
