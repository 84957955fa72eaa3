#!/usr/bin/env python3
"""The test run's verdict on a scratch ctest project of plain shell commands:
scripts/run-ctest.sh fails the run, and its closing line counts it failed,
when a test's command is missing and when a test program is gone after the
listing; a disabled test and tests that skip themselves do not fail it."""

import os
import shutil
import stat
import subprocess
import tempfile
import unittest

RUN_CTEST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "run-ctest.sh")

# Green.* pass, are disabled or skip themselves (as GoogleTest's skip line
# does under test discovery); Missing.Command names no program; the
# Vanishing.* tests come, as discovered tests do, from an include file that
# lists them while their program exists and a stand-in without it.
PROJECT = r'''cmake_minimum_required(VERSION 3.16)
project(scratch NONE)
enable_testing()
add_test(NAME Green.Passes COMMAND sh -c "echo passed")
add_test(NAME Green.Disabled COMMAND sh -c "exit 1")
set_tests_properties(Green.Disabled PROPERTIES DISABLED TRUE)
add_test(NAME Green.SkipsByCode COMMAND sh -c "exit 77")
set_tests_properties(Green.SkipsByCode PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME Green.SkipsByLine COMMAND sh -c "echo '[  SKIPPED ] 1 test'")
set_tests_properties(Green.SkipsByLine PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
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
'''


class RunCtest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="run-ctest-")
        source = os.path.join(cls.folder, "source")
        cls.build = os.path.join(cls.folder, "build")
        os.makedirs(source)
        with open(os.path.join(source, "CMakeLists.txt"), "w", encoding="utf-8") as handle:
            handle.write(PROJECT)
        subprocess.run(["cmake", "-S", source, "-B", cls.build], check=True, capture_output=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def run_ctest(self, *args, env=None):
        done = subprocess.run(["bash", RUN_CTEST, *args], cwd=self.build, env=env,
                              capture_output=True, text=True)
        return done.returncode, done.stdout.splitlines()

    def test_a_passing_run_with_disabled_and_self_skipped_tests_passes(self):
        status, lines = self.run_ctest("-E", "^Missing")
        self.assertEqual(status, 0, lines)
        # Passes, both skips and both Vanishing tests; ctest counts no disabled test.
        self.assertEqual(lines[-1], "100% tests passed, 0 tests failed out of 5")

    def test_a_test_whose_command_is_missing_fails_the_run(self):
        status, lines = self.run_ctest("-R", "^(Green|Missing)[.]")
        self.assertEqual(status, 1, lines)
        self.assertIn("run-tests: did not run: Missing.Command: Unable to find executable", lines)
        self.assertEqual(lines[-1], "75% tests passed, 1 tests failed out of 4")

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
        # Three of Green's, the stand-in and the two listed tests that vanished.
        self.assertEqual(lines[-1], "50% tests passed, 3 tests failed out of 6")


if __name__ == "__main__":
    unittest.main()
