#!/usr/bin/env python3
"""Which failed tests run again, and the run's closing lines.

Wine has failed to start a test program at all; such a test is the only one
that runs again, and only when its failure matches what Wine's failure to
start a program looks like here (WINE_START_FAILURE, below). A test whose
program printed anything of its own, ended by a signal, a Windows exception
code or its time-out, or took longer, fails the run on its first try, as does
every test that does not run under Wine.

A test that did not run fails the run too (its program missing, a fixture
it needs failed), unless it was disabled or skipped itself; so does a test
that the listing holds and the results do not (its program vanished after the
listing). A test skipped itself by its skip return code, or by its skip line
when its exit code was 0: ctest takes a skip line for a skip whatever the
exit code, so a case that printed GoogleTest's skip line and then failed or
crashed fails the run, and so does one whose exit code is not in its output
(cmake/test-exit.sh, which runs every GoogleTest case, ends the output with
it). A run that selected no test fails too.

  test-reruns.py again FIRST.xml TESTS.json
      prints "name<TAB>reason" for each failed test to run again.
  test-reruns.py close FIRST.xml TESTS.json [AGAIN.xml]
      prints the tests that ran again and why, then a closing line in
      ctest's own form; exits 1 when a test failed in the end.

FIRST.xml and AGAIN.xml are ctest's --output-junit files of the first run and
of the run again; TESTS.json is `ctest --show-only=json-v1`.
"""

import json
import re
import sys
import xml.etree.ElementTree as ElementTree

WINE_RUNNER = "wine-run.sh"

# What Wine's failure to start a program looked like here (Wine 8.0, the
# prefix's persistent wineserver ended while `wine64 cmd /c echo hi` started,
# on a machine at load 55 on 8 cores; 9 tries): it ended after 0.85 to 1.1 s
# with exit code 0 and no output, exit code 1 and one line of Wine's own
# ("wine client error:0: recvmsg: ..."), or exit code 131 (a signal) and no
# output; or it hung. A missing program gave exit code 53 with "wine: failed to
# open", too few descriptors exit code 1 with "wine client error:0: pipe: ...",
# too little address space an abort (134) with Wine's assertion. Sixty starts
# side by side at that load, 25 s each, all started. So a failure is taken for
# Wine's when it ended by itself (its exit code is in its output: no time-out,
# no kill) with code 0 or 1 (no signal, no Windows exception code) within
# max_seconds, and printed nothing but Wine's own lines (a test program's
# first line, or any other of its own, says it started); the launcher's
# failure to start the program counts as Wine's.
WINE_START_FAILURE = {
    "exit_codes": (0, 1),
    "max_seconds": 2.0,
    "own_lines": ("wine: ", "wine client error:", "test-launcher: CreateProcess failed"),
}
# The line every test program prints for an unhandled fault
# (tests/support/EndOnFault.h): the closing lines name the fault by it.
FAULT_LINE = "EndOnFault: "
# The lines cmake/test-exit.sh adds to a case's output.
RUNNER_LINE = "test-exit: "
EXIT_RUNNER = "test-exit.sh"


# ctest's reasons (<skipped message=...>) for a test that skipped itself, by
# its skip return code or by its skip line; any other reason for a test that
# did not run ("Unable to find executable", "Fixture dependency failed",
# "Required Files Missing") fails it.
SKIP_CODE = "SKIP_RETURN_CODE="
SKIP_LINE = "SKIP_REGULAR_EXPRESSION_MATCHED"
# The last line cmake/test-exit.sh gives a case's output: the program's exit
# code and GoogleTest's verdict line for the case that it found in the whole
# output (OK, SKIPPED or none).
EXIT_LINE = re.compile(r"test-exit: exit code (\d+)(?:, verdict (OK|SKIPPED|none))?")


def exit_line(output):
    """(exit code, verdict or None) the output ends with, or None."""
    lines = output.rstrip("\n").rsplit("\n", 1)
    found = EXIT_LINE.fullmatch(lines[-1].rstrip("\r"))
    return (int(found.group(1)), found.group(2)) if found else None


def skip_verdict(reason, output):
    """(whether a test ctest did not run skipped itself; otherwise what the
    closing lines say of it and why)."""
    if reason.startswith(SKIP_CODE):
        return True, None
    if not reason.startswith(SKIP_LINE):
        return False, ("did not run", reason)
    ended = exit_line(output)
    if ended is None:
        return False, ("failed after its skip line", "its output does not end with its exit code "
                       "(GoogleTest cases run through cmake/test-exit.sh)")
    code, verdict = ended
    if code != 0:
        fault = [line.rstrip("\r") for line in output.split("\n") if line.startswith(FAULT_LINE)]
        return False, ("failed after its skip line", "; ".join(["exit code %d" % code] + fault[:1]))
    if verdict == "none":
        return False, ("failed after its skip line", "ended with exit code 0 before GoogleTest's verdict "
                       "for the case")
    return True, None


def results(junit_path):
    """name -> (passed, seconds, output, (what the closing lines say of a
    test that failed though ctest did not say so, and why) or None) for the
    tests of a JUnit file but the disabled ones: a test ctest did not run
    passed when it skipped itself."""
    found = {}
    root = ElementTree.parse(junit_path).getroot()
    for case in root.iter("testcase"):
        status = case.get("status", "")
        if status == "disabled":
            continue
        output = case.findtext("system-out") or ""
        seconds = float(case.get("time") or 0)
        if status == "notrun":
            skipped = case.find("skipped")
            reason = (skipped.get("message") if skipped is not None else "") or "not run"
            skipped_itself, told = skip_verdict(reason, output)
            found[case.get("name")] = (skipped_itself, seconds, output, told)
            continue
        failed = status == "fail" or case.find("failure") is not None
        found[case.get("name")] = (not failed, seconds, output, None)
    return found


def disabled(junit_path):
    root = ElementTree.parse(junit_path).getroot()
    return {case.get("name") for case in root.iter("testcase") if case.get("status") == "disabled"}


def listed(tests_json_path):
    """name -> command of each test `ctest --show-only=json-v1` lists."""
    with open(tests_json_path, encoding="utf-8") as handle:
        listing = json.load(handle)
    return {test["name"]: test.get("command") or [] for test in listing.get("tests", [])}


def under_wine(tests):
    """The tests whose command runs Wine, through test-exit.sh or not."""
    found = set()
    for name, command in tests.items():
        if command and command[0].endswith(EXIT_RUNNER):
            command = command[1:]
        if command and command[0].endswith(WINE_RUNNER):
            found.add(name)
    return found


def own_output(output):
    """The lines of the output that are neither Wine's nor the runner's."""
    lines = [line.rstrip("\r") for line in output.split("\n")]
    return [line for line in lines if line.strip() and not line.startswith(RUNNER_LINE)
            and not line.startswith(WINE_START_FAILURE["own_lines"])]


def wine_did_not_start(seconds, output):
    """Whether a failure matches WINE_START_FAILURE."""
    ended = exit_line(output)
    return (ended is not None and ended[0] in WINE_START_FAILURE["exit_codes"]
            and seconds <= WINE_START_FAILURE["max_seconds"] and not own_output(output))


def to_run_again(first, wine_tests):
    """name -> reason, for the failed tests whose program Wine did not start."""
    again = {}
    for name, (passed, seconds, output, told) in sorted(first.items()):
        if passed or told or name not in wine_tests or not wine_did_not_start(seconds, output):
            continue
        code = exit_line(output)[0]
        again[name] = ("Wine did not start its program (it ended after %.1f s with exit code %d and "
                       "no output of its own)" % (seconds, code))
    return again


def main(argv):
    if len(argv) < 4 or argv[1] not in ("again", "close"):
        sys.stderr.write(__doc__)
        return 2
    first = results(argv[2])
    tests = listed(argv[3])
    again = to_run_again(first, under_wine(tests))
    if argv[1] == "again":
        for name, reason in again.items():
            print("%s\t%s" % (name, reason))
        return 0

    second = results(argv[4]) if len(argv) > 4 else {}
    missing = sorted(set(tests) - set(first) - disabled(argv[2]))
    failed = []
    for name, (passed, _, _, _) in sorted(first.items()):
        if passed:
            continue
        if name in again and second.get(name, (False,))[0]:
            continue
        failed.append(name)
    for name, reason in again.items():
        outcome = "passed" if name not in failed else "failed again"
        print("run-tests: ran again: %s: %s; %s the second time" % (name, reason, outcome))
    if not again:
        print("run-tests: no test ran again")
    for name, (passed, _, _, told) in sorted(first.items()):
        if told and not passed:
            print("run-tests: %s: %s: %s" % (told[0], name, told[1]))
    if missing:
        print("run-tests: listed before the run but not in its results:", " ".join(missing))
    failed = sorted(failed + missing)
    if failed:
        print("run-tests: failed:", " ".join(failed))
    total = len(first) + len(missing)
    if total == 0:
        # ctest calls a run of nothing a pass; it checked nothing.
        print("run-tests: no test was selected: " +
              ("every test ctest's arguments select is disabled" if tests
               else "ctest's arguments (-R, -E, -L, -I) select none of the build's tests"))
        return 1
    # Rounded as ctest rounds, and never 100 while a test failed.
    percent = 100.0 * (total - len(failed)) / total
    if failed and percent > 99:
        percent = 99
    percent = int(percent + 0.5)
    print("%d%% tests passed, %d tests failed out of %d" % (percent, len(failed), total))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
