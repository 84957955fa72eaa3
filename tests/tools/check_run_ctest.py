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
import time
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
    printf 'Verdict.\n  ExitsZeroBeforeIt\n  SkipsAnotherCase\n'
    printf 'Values/Verdict.\n  Passes/0  # GetParam() = "a value"\n'
    exit 0 ;;
esac
case="${1#--gtest_filter=}"
echo "[==========] Running 1 test from 1 test suite."
echo "[ RUN      ] $case"
case "$case" in
  Cases.Passes|Values/Verdict.Passes/0) echo "[       OK ] $case (0 ms)"; exit 0 ;;
  # Ended from outside, or a fault that ended with code 0.
  Verdict.ExitsZeroBeforeIt) exit 0 ;;
  # Another case's verdict is not this one's.
  Verdict.SkipsAnotherCase) echo "[  SKIPPED ] Verdict.Other (0 ms)"; exit 0 ;;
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
        status, lines = self.run_ctest("-E", "^Missing|^Cases[.]SkipsThen|Verdict")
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


class Verdict(ScratchProject):
    def test_a_case_that_ends_before_its_verdict_line_fails_the_run(self):
        status, lines = self.run_ctest("-R", "^Verdict[.]")
        self.assertEqual(status, 1, lines)
        self.assertIn("test-exit: Verdict.ExitsZeroBeforeIt ended with exit code 0 before GoogleTest's verdict "
                      "for the case", lines)
        # ctest took the other case's skip line for this case's skip.
        self.assertIn("run-tests: failed after its skip line: Verdict.SkipsAnotherCase: ended with exit code 0 "
                      "before GoogleTest's verdict for the case", lines)
        self.assertIn("run-tests: failed: Verdict.ExitsZeroBeforeIt Verdict.SkipsAnotherCase", lines)
        self.assertEqual(lines[-1], "0% tests passed, 2 tests failed out of 2")

    def test_a_value_parameterised_case_passes_by_googletests_own_name(self):
        # ctest names it by its value; GoogleTest's verdict names it by its
        # index, as its filter does.
        status, lines = self.run_ctest("-R", "^Values/Verdict[.]", "-V")
        self.assertEqual(status, 0, lines)
        self.assertTrue(any('Values/Verdict.Passes/"a value"' in line for line in lines), lines)
        self.assertIn("test-exit: exit code 0, verdict OK", [line.split(": ", 1)[-1] for line in lines])
        self.assertEqual(lines[-1], "100% tests passed, 0 tests failed out of 1")


# The cases of tests/support/RunVerdictCases.cpp, a program built as every
# test program is, registered as the project's cases are, under Wine through
# the test launcher. Their time-out is short: one of them hangs.
WINE_PROJECT = r'''cmake_minimum_required(VERSION 3.20)
project(scratch NONE)
enable_testing()
include(@ROOT@/cmake/TestCases.cmake)
add_executable(cases IMPORTED)
set_target_properties(cases PROPERTIES IMPORTED_LOCATION "@CASES@"
  CROSSCOMPILING_EMULATOR @ROOT@/cmake/wine-run.sh)
vel_discover_test_cases(cases PROPERTIES LABELS unit TIMEOUT 20 LAUNCHER "@LAUNCHER@")
'''
# How often the faulting cases run: under Wine a fault ended the process
# with code 0 in part of the tries.
FAULT_RUNS = int(os.environ.get("VEL_FAULT_RUNS", "20"))


class UnderWine(unittest.TestCase):
    """Needs the test services (a wineserver of the tree's prefix) and the
    built programs, named by VEL_RUN_VERDICT_CASES and VEL_TEST_LAUNCHER."""

    @classmethod
    def setUpClass(cls):
        cls.cases = os.environ.get("VEL_RUN_VERDICT_CASES", "")
        launcher = os.environ.get("VEL_TEST_LAUNCHER", "")
        if not (os.path.isfile(cls.cases) and os.path.isfile(launcher)):
            raise unittest.SkipTest("the built cases and launcher are not named")
        cls.folder = tempfile.mkdtemp(prefix="run-ctest-wine-")
        source = os.path.join(cls.folder, "source")
        cls.build = os.path.join(cls.folder, "build")
        os.makedirs(source)
        project = WINE_PROJECT.replace("@ROOT@", os.path.abspath(ROOT)).replace("@CASES@", cls.cases)
        with open(os.path.join(source, "CMakeLists.txt"), "w", encoding="utf-8") as handle:
            handle.write(project.replace("@LAUNCHER@", launcher))
        subprocess.run(["cmake", "-S", source, "-B", cls.build], check=True, capture_output=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    run_ctest = ScratchProject.run_ctest

    def sleepers(self):
        """The command lines of the running processes the Children cases
        started from this build's program."""
        program = os.path.basename(self.cases)
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as handle:
                    line = handle.read().replace(b"\0", b" ").decode("utf-8", "replace")
            except OSError:
                continue
            if program in line and "DISABLED_Sleeps" in line and "DISABLED_Sleeps" not in line.split(program)[0]:
                found.append(line)
        return found

    def assert_no_sleepers(self):
        # Wine ends a job's processes a moment after its holder goes.
        deadline = time.monotonic() + 15
        while self.sleepers() and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual(self.sleepers(), [])

    def test_a_fault_fails_the_case_every_time_naming_the_fault(self):
        for run in range(FAULT_RUNS):
            status, lines = self.run_ctest("-R", "^(Faults|SkipsThenFaults)[.]")
            with self.subTest(run=run):
                self.assertEqual(status, 1, lines)
                self.assertIn("run-tests: failed: Faults.InItsBody SkipsThenFaults.InItsTearDown", lines)
                # Each case's output, shown as it failed, names the fault;
                # the one that skipped faulted before its skip line.
                faults = [line for line in lines if line.startswith("EndOnFault: unhandled exception 0xc0000005 at ")]
                self.assertEqual(len(faults), 2, lines)
                self.assertEqual(lines.count("test-exit: exit code 5, verdict none"), 2, lines)

    def test_a_case_that_exits_0_before_its_verdict_fails_and_a_parameterised_one_passes(self):
        status, lines = self.run_ctest("-R", "^(Verdict|Values/Parameterised)[.]")
        self.assertEqual(status, 1, lines)
        self.assertIn("test-exit: Verdict.ExitsZeroBeforeItsVerdict ended with exit code 0 before GoogleTest's "
                      "verdict for the case", lines)
        self.assertIn("run-tests: failed: Verdict.ExitsZeroBeforeItsVerdict", lines)
        self.assertEqual(lines[-1], "67% tests passed, 1 tests failed out of 3")

    def test_a_case_ended_by_its_time_out_leaves_no_program_running(self):
        status, lines = self.run_ctest("-R", "^Children[.]HangWithTheCase$")
        self.assertEqual(status, 1, lines)
        self.assertTrue(any("Children.HangWithTheCase" in line and "Timeout" in line for line in lines), lines)
        self.assertIn("run-tests: no test ran again", lines)
        self.assert_no_sleepers()

    def test_a_case_whose_programs_outlive_it_fails_naming_them(self):
        status, lines = self.run_ctest("-R", "^Children[.]OutliveTheCase$")
        self.assertEqual(status, 1, lines)
        running = [line for line in lines if line.startswith("test-launcher:   still running: ")]
        # The child and its child, by name and path.
        self.assertEqual(len(running), 2, lines)
        for line in running:
            self.assertIn("run_verdict_cases.exe (pid ", line)
            self.assertIn("\\tests\\run_verdict_cases.exe)", line)
        self.assertIn("run-tests: failed: Children.OutliveTheCase", lines)
        self.assert_no_sleepers()


class EmptySelection(ScratchProject):
    def test_a_filter_that_selects_nothing_fails_the_run(self):
        for args in (("-R", "^NoSuchTest$"), ("-L", "no-such-label"), ("-R", "^Green[.]Disabled$")):
            with self.subTest(args):
                status, lines = self.run_ctest(*args)
                self.assertEqual(status, 1, lines)
                self.assertTrue(lines[-1].startswith("run-tests: no test was selected: "), lines)


if __name__ == "__main__":
    unittest.main()
