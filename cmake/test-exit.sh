#!/usr/bin/env bash
# Runs one GoogleTest case's program (through the emulator named before it,
# if any) and ends the case's output with the program's exit code. ctest
# takes a case whose output holds GoogleTest's skip line for skipped whatever
# its exit code (test discovery gives every case that pattern), so a case
# that fails or crashes after its skip line would pass; the run's verdict
# (scripts/test-reruns.py) reads this line instead. Listing the cases is no
# test run: it runs as it is, its output being parsed.
for arg in "$@"; do
  [ "$arg" = --gtest_list_tests ] && exec "$@"
done
"$@"
status=$?
echo "test-exit: exit code $status"
exit "$status"
