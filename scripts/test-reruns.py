#!/usr/bin/env python3
"""Which failed tests run again, and the run's closing lines.

Under the load of the parallel start, Wine has failed to start a test
program at all: it ends without a line of output. Such a test is the only one
that runs again; a test whose program started (the test framework printed its
first line) and then failed fails the run on its first try, as does every
test that does not run under Wine.

  test-reruns.py again FIRST.xml TESTS.json
      prints "name<TAB>reason" for each failed test to run again.
  test-reruns.py close FIRST.xml TESTS.json [AGAIN.xml]
      prints the tests that ran again and why, then a closing line in
      ctest's own form; exits 1 when a test failed in the end.

FIRST.xml and AGAIN.xml are ctest's --output-junit files of the first run and
of the run again; TESTS.json is `ctest --show-only=json-v1`.
"""

import json
import sys
import xml.etree.ElementTree as ElementTree

# The first line a GoogleTest program prints (gtest_main), then the line
# RUN_ALL_TESTS starts with; either shows that the program ran.
FRAMEWORK_LINES = ("Running main() from", "[==========] Running")
WINE_RUNNER = "wine-run.sh"


def results(junit_path):
    """name -> (passed, seconds, output) for the tests that ran."""
    found = {}
    root = ElementTree.parse(junit_path).getroot()
    for case in root.iter("testcase"):
        status = case.get("status", "")
        if status in ("disabled", "notrun"):
            continue
        failed = status == "fail" or case.find("failure") is not None
        output = case.findtext("system-out") or ""
        found[case.get("name")] = (not failed, float(case.get("time") or 0), output)
    return found


def under_wine(tests_json_path):
    with open(tests_json_path, encoding="utf-8") as handle:
        listing = json.load(handle)
    names = set()
    for test in listing.get("tests", []):
        command = test.get("command") or []
        if command and command[0].endswith(WINE_RUNNER):
            names.add(test["name"])
    return names


def started(output):
    return any(line in output for line in FRAMEWORK_LINES)


def to_run_again(first, wine_tests):
    """name -> reason, for the failed tests whose program Wine did not start."""
    again = {}
    for name, (passed, seconds, output) in sorted(first.items()):
        if passed or name not in wine_tests or started(output):
            continue
        again[name] = ("Wine did not start its program (it ended after %.1f s without "
                       "the test framework's first line)" % seconds)
    return again


def main(argv):
    if len(argv) < 4 or argv[1] not in ("again", "close"):
        sys.stderr.write(__doc__)
        return 2
    first = results(argv[2])
    wine_tests = under_wine(argv[3])
    again = to_run_again(first, wine_tests)
    if argv[1] == "again":
        for name, reason in again.items():
            print("%s\t%s" % (name, reason))
        return 0

    second = results(argv[4]) if len(argv) > 4 else {}
    failed = []
    for name, (passed, _, _) in sorted(first.items()):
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
    if failed:
        print("run-tests: failed:", " ".join(failed))
    total = len(first)
    # Rounded as ctest rounds, and never 100 while a test failed.
    percent = 100.0 if total == 0 else 100.0 * (total - len(failed)) / total
    if failed and percent > 99:
        percent = 99
    percent = int(percent + 0.5)
    print("%d%% tests passed, %d tests failed out of %d" % (percent, len(failed), total))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
