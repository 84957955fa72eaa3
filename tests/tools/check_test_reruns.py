#!/usr/bin/env python3
"""The run's rerun rule on ctest's own files: a failed assertion fails the
run on its first try; only a test whose program Wine did not start (its
failure matches what Wine's failure to start looked like here: exit code 0 or
1 within two seconds, nothing of its own printed) runs again, and the closing
lines name it and why. A
test that did not run fails the run unless it was disabled or skipped itself,
and so does a test that the listing holds and the results do not. A skip
line counts only with exit code 0 and GoogleTest's verdict for the case, and
a run that selected nothing fails."""

import json
import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # no __pycache__ beside the sources
from script_call import call, load  # noqa: E402

RERUNS = load(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "test-reruns.py"))

GTEST_FAILED = """Running main() from /usr/src/googletest/googletest/src/gtest_main.cc
Note: Google Test filter = Scratch.Fails
[==========] Running 1 test from 1 test suite.
[ RUN      ] Scratch.Fails
x.cpp:3: Failure
Expected equality of these values:
[  FAILED  ] Scratch.Fails (0 ms)
"""
GTEST_PASSED = GTEST_FAILED.replace("Failure", "").replace("[  FAILED  ]", "[       OK ]")
GTEST_SKIPPED = GTEST_PASSED.replace("[       OK ]", "[  SKIPPED ]")
# A case whose program Wine did not start, as cmake/test-exit.sh ends it.
NOT_STARTED = "test-exit: exit code 1, verdict none\n"
EXIT_0_NO_VERDICT = ("test-exit: Scratch.NotStarted ended with exit code 0 before GoogleTest's verdict for the case\n"
                     "test-exit: exit code 0, verdict none\n")
WINE_RUNNER = "/repo/cmake/wine-run.sh"
EXIT_RUNNER = "/repo/cmake/test-exit.sh"


def junit(cases):
    """cases: (name, status, output[, seconds]) with status "run", "fail",
    "disabled" or "notrun:<ctest's reason>", as ctest writes them."""
    rows = []
    for case in cases:
        name, status, output = case[:3]
        seconds = case[3] if len(case) > 3 else 0.2
        failure = '<failure message="Failed"/>' if status == "fail" else ""
        if status.startswith("notrun:"):
            status, reason = status.split(":", 1)
            failure = '<skipped message="%s"/>' % reason
        escaped = output.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
        rows.append('<testcase name="%s" classname="%s" time="%s" status="%s">%s'
                    "<system-out>%s</system-out></testcase>" % (name, name, seconds, status, failure, escaped))
    return '<?xml version="1.0"?>\n<testsuite name="(empty)">%s</testsuite>\n' % "".join(rows)


LISTING = {"tests": [
    {"name": "Scratch.Fails", "command": [WINE_RUNNER, "t.exe", "--gtest_filter=Scratch.Fails"]},
    {"name": "Scratch.Passes", "command": [WINE_RUNNER, "t.exe", "--gtest_filter=Scratch.Passes"]},
    # A case as the project's test discovery writes it.
    {"name": "Scratch.NotStarted",
     "command": [EXIT_RUNNER, WINE_RUNNER, "t.exe", "--gtest_filter=Scratch.NotStarted"]},
    {"name": "Layering.IncludeRules", "command": ["/usr/bin/python3", "check-layering.py"]},
]}


def listing(*names):
    """The listing of the named tests; a name not in LISTING runs a plain
    program."""
    commands = {test["name"]: test["command"] for test in LISTING["tests"]}
    return {"tests": [{"name": name, "command": commands.get(name, ["/usr/bin/true"])} for name in names]}


class Reruns(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.listing = self.write("tests.json", json.dumps(LISTING))

    def tearDown(self):
        self.folder.cleanup()

    def write(self, name, text):
        path = os.path.join(self.folder.name, name)
        with open(path, "w", encoding="utf-8") as handle:
            handle.write(text)
        return path

    def run_script(self, *args):
        status, output, _ = call(RERUNS, *args)
        return status, output.splitlines()

    def test_a_failed_assertion_fails_on_its_first_try(self):
        first = self.write("first.xml", junit([("Scratch.Fails", "fail", GTEST_FAILED),
                                               ("Scratch.Passes", "run", GTEST_PASSED)]))
        self.listing = self.write("tests.json", json.dumps(listing("Scratch.Fails", "Scratch.Passes")))
        status, lines = self.run_script("again", first, self.listing)
        self.assertEqual((status, lines), (0, []))
        status, lines = self.run_script("close", first, self.listing)
        self.assertEqual(status, 1)
        self.assertIn("run-tests: no test ran again", lines)
        self.assertIn("run-tests: failed: Scratch.Fails", lines)
        self.assertEqual(lines[-1], "50% tests passed, 1 tests failed out of 2")

    def test_a_program_wine_did_not_start_runs_again_and_is_named_at_the_end(self):
        first = self.write("first.xml", junit([("Scratch.NotStarted", "fail", NOT_STARTED),
                                               ("Scratch.Passes", "run", GTEST_PASSED)]))
        self.listing = self.write("tests.json", json.dumps(listing("Scratch.NotStarted", "Scratch.Passes")))
        status, lines = self.run_script("again", first, self.listing)
        self.assertEqual(status, 0)
        self.assertEqual(len(lines), 1)
        self.assertTrue(lines[0].startswith("Scratch.NotStarted\tWine did not start its program"), lines)

        passed = self.write("again.xml", junit([("Scratch.NotStarted", "run", GTEST_PASSED)]))
        status, lines = self.run_script("close", first, self.listing, passed)
        self.assertEqual(status, 0)
        self.assertTrue(lines[0].startswith("run-tests: ran again: Scratch.NotStarted: Wine did not start"), lines)
        self.assertTrue(lines[0].endswith("passed the second time"), lines)
        self.assertEqual(lines[-1], "100% tests passed, 0 tests failed out of 2")

        failed = self.write("again.xml", junit([("Scratch.NotStarted", "fail", GTEST_FAILED)]))
        status, lines = self.run_script("close", first, self.listing, failed)
        self.assertEqual(status, 1)
        self.assertTrue(lines[0].endswith("failed again the second time"), lines)
        self.assertEqual(lines[-1], "50% tests passed, 1 tests failed out of 2")

    def test_only_a_failure_that_looks_like_wines_failure_to_start_runs_again(self):
        # (output, seconds, whether it runs again), for a case under Wine
        # that failed. Wine's failure measured here: exit code 0 or 1 within
        # a second or two, nothing printed but Wine's own lines.
        cases = [
            (NOT_STARTED, 0.9, True),
            (EXIT_0_NO_VERDICT, 1.1, True),
            ("wine client error:0: recvmsg: Connection reset by peer\ntest-exit: exit code 1, verdict none\n",
             0.9, True),
            ("test-launcher: CreateProcess failed (error 2)\ntest-exit: exit code 1, verdict none\n", 0.5, True),
            # As silent, but slower than Wine's failure.
            (NOT_STARTED, 3.0, False),
            # A crash before any output: a signal, or a Windows exception code.
            ("test-exit: exit code 139, verdict none\n", 0.4, False),
            ("test-exit: exit code 131, verdict none\n", 0.4, False),
            ("test-exit: exit code 5, verdict none\n", 0.4, False),
            # Another exit code.
            ("test-exit: exit code 2, verdict none\n", 0.4, False),
            # Hung until ctest's time-out killed it: no exit code.
            ("", 60.0, False),
            ("", 0.3, False),
            # The program printed a line of its own: it started.
            ("Running main() from gtest_main.cc\ntest-exit: exit code 1, verdict none\n", 0.4, False),
            ("[==========] Running 1 test\n" + EXIT_0_NO_VERDICT, 0.4, False),
            ("EndOnFault: unhandled exception 0xc0000005\ntest-exit: exit code 1, verdict none\n", 0.4, False),
        ]
        for output, seconds, again in cases:
            with self.subTest(output=output, seconds=seconds):
                first = self.write("first.xml", junit([("Scratch.NotStarted", "fail", output, seconds)]))
                status, lines = self.run_script("again", first, self.listing)
                self.assertEqual(status, 0)
                self.assertEqual([line.split("\t")[0] for line in lines], ["Scratch.NotStarted"] if again else [])

    def test_a_test_not_under_wine_never_runs_again(self):
        first = self.write("first.xml", junit([("Layering.IncludeRules", "fail", "")]))
        self.listing = self.write("tests.json", json.dumps(listing("Layering.IncludeRules")))
        self.assertEqual(self.run_script("again", first, self.listing), (0, []))
        status, lines = self.run_script("close", first, self.listing)
        self.assertEqual(status, 1)
        self.assertEqual(lines[-1], "0% tests passed, 1 tests failed out of 1")

    def test_a_test_that_did_not_run_fails_unless_disabled_or_skipped_itself(self):
        # (ctest's status and reason, whether it fails the run); the reasons
        # are those ctest 3.25 writes.
        cases = [
            ("notrun:Unable to find executable", True),
            ("notrun:Fixture dependency failed", True),
            ("notrun:Required Files Missing", True),
            ("notrun:SKIP_RETURN_CODE=77", False),
            ("disabled", False),
        ]
        for status, fails in cases:
            with self.subTest(status):
                # Under Wine with no line of output, yet not run again.
                first = self.write("first.xml", junit([("Scratch.NotStarted", status, ""),
                                                       ("Scratch.Passes", "run", GTEST_PASSED)]))
                self.listing = self.write("tests.json", json.dumps(listing("Scratch.NotStarted", "Scratch.Passes")))
                self.assertEqual(self.run_script("again", first, self.listing), (0, []))
                status_code, lines = self.run_script("close", first, self.listing)
                reason = status.split(":", 1)[-1]
                if fails:
                    self.assertEqual(status_code, 1)
                    self.assertIn("run-tests: did not run: Scratch.NotStarted: " + reason, lines)
                    self.assertIn("run-tests: failed: Scratch.NotStarted", lines)
                    self.assertEqual(lines[-1], "50% tests passed, 1 tests failed out of 2")
                else:
                    self.assertEqual(status_code, 0, lines)
                    total = 1 if status == "disabled" else 2  # ctest counts no disabled test
                    self.assertEqual(lines[-1], "100%% tests passed, 0 tests failed out of %d" % total)

    def test_a_skip_line_passes_only_with_exit_code_0(self):
        # ctest takes the skip line for a skip whatever the exit code, which
        # cmake/test-exit.sh adds as the output's last line. (the output,
        # what the closing lines say of a test that fails, or None)
        cases = [
            (GTEST_SKIPPED + "test-exit: exit code 0\n", None),
            (GTEST_SKIPPED + "test-exit: exit code 0", None),
            (GTEST_SKIPPED + "test-exit: exit code 0, verdict SKIPPED\n", None),
            (GTEST_SKIPPED + "test-exit: exit code 0, verdict none\n",
             "failed after its skip line: Scratch.Skips: ended with exit code 0 before GoogleTest's verdict"),
            (GTEST_SKIPPED + "test-exit: exit code 5, verdict SKIPPED\n",
             "failed after its skip line: Scratch.Skips: exit code 5"),
            (GTEST_SKIPPED + "test-exit: exit code 3\n", "failed after its skip line: Scratch.Skips: exit code 3"),
            (GTEST_SKIPPED + "test-exit: exit code 5\n", "failed after its skip line: Scratch.Skips: exit code 5"),
            (GTEST_SKIPPED, "failed after its skip line: Scratch.Skips: its output does not end with its exit code"),
            # The program itself printed the line, then ended unseen.
            ("test-exit: exit code 0\n" + GTEST_SKIPPED,
             "failed after its skip line: Scratch.Skips: its output does not end with its exit code"),
        ]
        self.listing = self.write("tests.json", json.dumps(listing("Scratch.Skips", "Scratch.Passes")))
        for output, told in cases:
            with self.subTest(output=output[-40:]):
                first = self.write("first.xml", junit([("Scratch.Skips", "notrun:SKIP_REGULAR_EXPRESSION_MATCHED",
                                                        output),
                                                       ("Scratch.Passes", "run", GTEST_PASSED)]))
                self.assertEqual(self.run_script("again", first, self.listing), (0, []))
                status, lines = self.run_script("close", first, self.listing)
                if told is None:
                    self.assertEqual(status, 0, lines)
                    self.assertEqual(lines[-1], "100% tests passed, 0 tests failed out of 2")
                else:
                    self.assertEqual(status, 1, lines)
                    self.assertTrue(any(line.startswith("run-tests: " + told) for line in lines), lines)
                    self.assertIn("run-tests: failed: Scratch.Skips", lines)
                    self.assertEqual(lines[-1], "50% tests passed, 1 tests failed out of 2")

    def test_a_run_that_selected_nothing_fails(self):
        first = self.write("first.xml", junit([]))
        self.listing = self.write("tests.json", json.dumps(listing()))
        status, lines = self.run_script("close", first, self.listing)
        self.assertEqual(status, 1, lines)
        self.assertEqual(lines[-1], "run-tests: no test was selected: ctest's arguments (-R, -E, -L, -I) "
                                    "select none of the build's tests")
        # Every test selected is disabled: nothing ran either.
        first = self.write("first.xml", junit([("Scratch.Passes", "disabled", "")]))
        self.listing = self.write("tests.json", json.dumps(listing("Scratch.Passes")))
        status, lines = self.run_script("close", first, self.listing)
        self.assertEqual(status, 1, lines)
        self.assertEqual(lines[-1], "run-tests: no test was selected: every test ctest's arguments select is "
                                    "disabled")

    def test_a_listed_test_missing_from_the_results_fails(self):
        # The program of Scratch.Fails vanished after the listing: ctest ran
        # the stand-in that test discovery adds for a program it cannot find.
        first = self.write("first.xml", junit([("Scratch.Passes", "run", GTEST_PASSED),
                                               ("t_NOT_BUILT", "notrun:Unable to find executable", "")]))
        self.listing = self.write("tests.json", json.dumps(listing("Scratch.Passes", "Scratch.Fails")))
        status, lines = self.run_script("close", first, self.listing)
        self.assertEqual(status, 1)
        self.assertIn("run-tests: listed before the run but not in its results: Scratch.Fails", lines)
        self.assertIn("run-tests: failed: Scratch.Fails t_NOT_BUILT", lines)
        self.assertEqual(lines[-1], "33% tests passed, 2 tests failed out of 3")


if __name__ == "__main__":
    unittest.main()
