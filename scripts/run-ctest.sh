#!/usr/bin/env bash
# Runs ctest in the current build folder (the services already up) with the
# given arguments. Wine has failed to start a test program at all: a test
# whose failure matches what that looked like here (scripts/test-reruns.py)
# runs once more. A test whose program started and failed fails the run on its
# first try, and so does a test that did not run (its program missing, or gone
# since the listing), unless it was disabled or skipped itself; a GoogleTest
# case passed or skipped itself only on GoogleTest's verdict line for it and
# exit code 0 (cmake/TestCases.cmake).
# A run that selected no test fails. The closing lines name every test that
# ran again or did not run and why, and end with a summary line in ctest's
# own form.
# Usage: bash run-ctest.sh [ctest arguments]; exit status 1 when a test failed.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$PWD/Testing/Temporary"
mkdir -p "$out"
first="$out/run-tests-first.xml"
again="$out/run-tests-again.xml"
listing="$out/run-tests-tests.json"
rm -f "$first" "$again"

# ctest lists each test program's tests by running it; under load Wine has
# failed to start one of them there too, and ctest then runs nothing. The
# listing is kept once made, so it is made first, with two more tries; the
# results are checked against it, so a test that vanished fails the run.
rm -f "$listing"
for try in 1 2 3; do
  if ctest --show-only=json-v1 "$@" >"$listing" 2>"$out/run-tests-listing.log"; then break; fi
  rm -f "$listing"
  echo "run-tests: listing the tests failed (try $try):" >&2
  grep -m 3 -i 'error' "$out/run-tests-listing.log" >&2 || true
done

# A long output loses its middle, not its end: the verdict reads a case's
# exit code from its last line.
keep=(--test-output-truncation middle)
ctest --output-on-failure -j "$(nproc)" "${keep[@]}" --output-junit "$first" "$@"
first_status=$?
if [ ! -s "$first" ]; then
  echo "run-tests: ctest wrote no results (a bad argument, or the tests could not be listed)" >&2
  exit 1
fi
if [ ! -s "$listing" ] && ! ctest --show-only=json-v1 "$@" >"$listing" 2>/dev/null; then
  echo "run-tests: the tests could not be listed" >&2
  exit 1
fi

# A passing run leaves nothing to run again; its results are still checked
# against the listing.
names=""
if [ "$first_status" != 0 ]; then
  names="$(/usr/bin/python3 "$here/test-reruns.py" again "$first" "$listing" | cut -f1)"
fi
if [ -n "$names" ]; then
  regex="$(printf '%s\n' "$names" | sed 's/[][\.*^$+?(){}|]/\\&/g' | paste -sd'|')"
  echo "run-tests: Wine did not start these tests' programs; running them again:" $names
  ctest --output-on-failure "${keep[@]}" --output-junit "$again" -R "^($regex)\$" || true
  /usr/bin/python3 "$here/test-reruns.py" close "$first" "$listing" "$again"
else
  /usr/bin/python3 "$here/test-reruns.py" close "$first" "$listing"
fi
