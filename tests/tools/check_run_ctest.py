#!/usr/bin/env python3
"""The test run's verdict on a scratch ctest project of plain shell commands
and the cases of a stand-in GoogleTest program, discovered as the project's
are (cmake/TestCases.cmake): scripts/run-ctest.sh fails the run, and its
closing line counts it failed, when a test's command is missing, when a test
program is gone after the listing, when a case fails or crashes after its
skip line, and when its arguments select no test; a disabled test and tests
that skip themselves do not fail it.

Each class is a test of its own in the run (tests/CMakeLists.txt): the name
of a class as the argument runs only it."""

import os
import shutil
import stat
import subprocess
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
RUN_CTEST = os.path.join(ROOT, "scripts", "run-ctest.sh")

# Green.* pass, are disabled or skip themselves by their return code;
# Missing.Command names no program; the Vanishing.* tests come, as discovered
# tests do, from an include file that lists them while their program exists
# and a stand-in without it; the Cases.* are the cases of a stand-in
# GoogleTest program, with the properties the project's cases get.
PROJECT = r'''cmake_minimum_required(VERSION 3.20)
project(scratch NONE)
enable_testing()
include(@ROOT@/cmake/TestCases.cmake)
add_test(NAME Green.Passes COMMAND sh -c "echo passed")
add_test(NAME Green.Disabled COMMAND sh -c "exit 1")
set_tests_properties(Green.Disabled PROPERTIES DISABLED TRUE)
add_test(NAME Green.SkipsByCode COMMAND sh -c "exit 77")
set_tests_properties(Green.SkipsByCode PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME Missing.Command COMMAND ${CMAKE_BINARY_DIR}/no-such-program)
file(WRITE ${CMAKE_BINARY_DIR}/vanishing "#!/bin/sh\necho passed\n")
file(CHMOD ${CMAKE_BINARY_DIR}/vanishing PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(WRITE ${CMAKE_BINARY_DIR}/vanishing.cmake "
if(EXISTS ${CMAKE_BINARY_DIR}/vanishing)
  add_test(Vanishing.First ${CMAKE_BINARY_DIR}/vanishing)
  add_test(Vanishing.Second ${CMAKE_BINARY_DIR}/vanishing)
else()
  add_test(Vanishing_NOT_BUILT Vanishing_NOT_BUILT)
endif()
")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/vanishing.cmake)
add_executable(cases IMPORTED)
set_target_properties(cases PROPERTIES IMPORTED_LOCATION ${CMAKE_BINARY_DIR}/cases)
vel_discover_test_cases(cases PROPERTIES LABELS unit TIMEOUT 60)
'''

# The stand-in GoogleTest program: lists its cases, and runs the case its
# filter names with GoogleTest's lines.
CASES = r'''#!/bin/sh
case "$1" in
  --gtest_list_tests)
    printf 'Cases.\n  Passes\n  SkipsItself\n  SkipsItselfAfterMuchOutput\n  SkipsThenFails\n'
    printf '  SkipsThenCrashes\n'
    exit 0 ;;
esac
case="${1#--gtest_filter=}"
echo "[==========] Running 1 test from 1 test suite."
echo "[ RUN      ] $case"
case "$case" in
  Cases.Passes) echo "[       OK ] $case (0 ms)"; exit 0 ;;
  # More than ctest keeps of a test's output.
  Cases.SkipsItselfAfterMuchOutput) head -c 400000 /dev/zero | tr '\0' '.' | fold -w 99 ;;
esac
echo "[  SKIPPED ] $case (0 ms)"
echo "[==========] 1 test from 1 test suite ran. (0 ms total)"
echo "[  PASSED  ] 0 tests."
echo "[  SKIPPED ] 1 test, listed below:"
echo "[  SKIPPED ] $case"
case "$case" in
  Cases.SkipsItself*) exit 0 ;;
  # A test environment's tear-down or a static's destructor went wrong.
  Cases.SkipsThenFails) exit 1 ;;
  Cases.SkipsThenCrashes) kill -SEGV $$ ;;
esac
'''


class ScratchProject(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="run-ctest-")
        source = os.path.join(cls.folder, "source")
        cls.build = os.path.join(cls.folder, "build")
        os.makedirs(source)
        with open(os.path.join(source, "CMakeLists.txt"), "w", encoding="utf-8") as handle:
            handle.write(PROJECT.replace("@ROOT@", os.path.abspath(ROOT)))
        subprocess.run(["cmake", "-S", source, "-B", cls.build], check=True, capture_output=True)
        cases = os.path.join(cls.build, "cases")
        with open(cases, "w", encoding="utf-8") as handle:
            handle.write(CASES)
        os.chmod(cases, stat.S_IRWXU)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def run_ctest(self, *args, env=None):
        done = subprocess.run(["bash", RUN_CTEST, *args], cwd=self.build, env=env,
                              capture_output=True, text=True)
        return done.returncode, done.stdout.splitlines()


class DidNotRun(ScratchProject):
    def test_a_passing_run_with_disabled_and_self_skipped_tests_passes(self):
        status, lines = self.run_ctest("-E", "^Missing|^Cases[.]SkipsThen")
        self.assertEqual(status, 0, lines)
        # Passes, the skip, both Vanishing tests and three cases; ctest
        # counts no disabled test.
        self.assertEqual(lines[-1], "100% tests passed, 0 tests failed out of 7")

    def test_a_test_whose_command_is_missing_fails_the_run(self):
        status, lines = self.run_ctest("-R", "^(Green|Missing)[.]")
        self.assertEqual(status, 1, lines)
        self.assertIn("run-tests: did not run: Missing.Command: Unable to find executable", lines)
        self.assertEqual(lines[-1], "67% tests passed, 1 tests failed out of 3")

    def test_a_test_program_gone_after_the_listing_fails_the_run(self):
        # A ctest that removes the program when it starts the run, after
        # run-ctest.sh has listed the tests.
        program = os.path.join(self.build, "vanishing")
        shutil.copy2(program, program + ".kept")
        self.addCleanup(os.replace, program + ".kept", program)
        bin_folder = os.path.join(self.folder, "bin")
        os.makedirs(bin_folder, exist_ok=True)
        wrapper = os.path.join(bin_folder, "ctest")
        with open(wrapper, "w", encoding="utf-8") as handle:
            handle.write('#!/bin/sh\ncase "$*" in *--output-junit*) rm -f "%s" ;; esac\nexec "%s" "$@"\n'
                         % (program, shutil.which("ctest")))
        os.chmod(wrapper, stat.S_IRWXU)
        env = dict(os.environ, PATH=bin_folder + os.pathsep + os.environ["PATH"])
        status, lines = self.run_ctest("-R", "^(Green[.]|Vanishing)", env=env)
        self.assertEqual(status, 1, lines)
        self.assertIn("run-tests: listed before the run but not in its results: "
                      "Vanishing.First Vanishing.Second", lines)
        self.assertIn("run-tests: did not run: Vanishing_NOT_BUILT: Unable to find executable", lines)
        # Two of Green's, the stand-in and the two listed tests that vanished.
        self.assertEqual(lines[-1], "40% tests passed, 3 tests failed out of 5")


class ExitCode(ScratchProject):
    def test_a_case_that_fails_or_crashes_after_its_skip_line_fails_the_run(self):
        status, lines = self.run_ctest("-R", "^Cases[.]")
        self.assertEqual(status, 1, lines)
        # ctest itself took them for skipped, by the properties test
        # discovery gave them.
        for case in ("SkipsItself", "SkipsItselfAfterMuchOutput", "SkipsThenFails", "SkipsThenCrashes"):
            self.assertTrue(any(" Cases.%s " % case in line and line.rstrip().endswith("sec")
                                and "***Skipped" in line for line in lines), (case, lines))
        self.assertIn("run-tests: failed after its skip line: Cases.SkipsThenCrashes: exit code 139", lines)
        self.assertIn("run-tests: failed after its skip line: Cases.SkipsThenFails: exit code 1", lines)
        self.assertIn("run-tests: failed: Cases.SkipsThenCrashes Cases.SkipsThenFails", lines)
        self.assertEqual(lines[-1], "60% tests passed, 2 tests failed out of 5")

    def test_a_case_that_skips_itself_passes(self):
        # Its exit code is read though ctest cut its output.
        status, lines = self.run_ctest("-R", "^Cases[.](Passes|SkipsItself.*)$")
        self.assertEqual(status, 0, lines)
        self.assertEqual(lines[-1], "100% tests passed, 0 tests failed out of 3")


class EmptySelection(ScratchProject):
    def test_a_filter_that_selects_nothing_fails_the_run(self):
        for args in (("-R", "^NoSuchTest$"), ("-L", "no-such-label"), ("-R", "^Green[.]Disabled$")):
            with self.subTest(args):
                status, lines = self.run_ctest(*args)
                self.assertEqual(status, 1, lines)
                self.assertTrue(lines[-1].startswith("run-tests: no test was selected: "), lines)


if __name__ == "__main__":
    unittest.main()
