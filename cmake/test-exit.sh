#!/usr/bin/env bash
# Runs one GoogleTest case's program (through the emulator named before it,
# if any) and judges the case on its whole output, which passes through
# unchanged: the case passes only when GoogleTest printed its own verdict for
# it ("[       OK ] Suite.Name" or "[  SKIPPED ] Suite.Name", by the name its
# --gtest_filter gives) and the program exited with code 0. Under Wine an
# unhandled fault, or a program ended from outside, can end with code 0, and
# ctest keeps only the end of a passing case's output, so the verdict line is
# looked for here, where the whole stream passes.
#
# The last line names the exit code and the verdict found; the run's verdict
# (scripts/test-reruns.py) reads it, since ctest takes a case whose output
# holds GoogleTest's skip line for skipped whatever its exit code. A case that
# exits 0 without its verdict line exits 1 here, saying so. A command with no
# --gtest_filter keeps the exit-code rule. Listing the cases is no test run:
# it runs as it is, its output being parsed.
name=""
for arg in "$@"; do
  case "$arg" in
    --gtest_list_tests) exec "$@" ;;
    --gtest_filter=*) name="${arg#--gtest_filter=}" ;;
  esac
done

# The output goes through line by line as it comes; awk's exit status tells
# the verdict it saw: 10 passed, 11 skipped itself, 0 none. Bytes are bytes
# (a test may print any encoding).
"$@" 2>&1 | LC_ALL=C awk -v name="$name" '
  BEGIN { ok = "[       OK ] " name; skipped = "[  SKIPPED ] " name; found = 0 }
  {
    print; fflush()
    line = $0; sub(/\r$/, "", line)
    if (name != "" && (line == ok || index(line, ok " (") == 1)) found = 10
    else if (name != "" && (line == skipped || index(line, skipped " (") == 1)) found = 11
  }
  END { exit found }'
statuses=("${PIPESTATUS[@]}")
status=${statuses[0]}
case "${statuses[1]}" in
  10) verdict=OK ;;
  11) verdict=SKIPPED ;;
  *) verdict=none ;;
esac

if [ -z "$name" ]; then
  echo "test-exit: exit code $status"
  exit "$status"
fi
if [ "$verdict" = none ] && [ "$status" = 0 ]; then
  echo "test-exit: $name ended with exit code 0 before GoogleTest's verdict for the case"
  echo "test-exit: exit code $status, verdict $verdict"
  exit 1
fi
echo "test-exit: exit code $status, verdict $verdict"
exit "$status"
