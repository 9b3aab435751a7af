#!/bin/sh
# Checks that no include climbs a floor, then builds and tests both
# configurations: optimised, then with AddressSanitizer and
# UndefinedBehaviorSanitizer. Warnings are errors in both. Then the thread
# team's tests and those of several host threads at once under
# ThreadSanitizer, on teams of 4 threads that take every loop, and, where clang
# is installed, the fuzz targets, each for a fixed number of inputs.
set -e
cd "$(dirname "$0")/.."
tools/check_floors.sh
cmake --workflow --preset release
cmake --workflow --preset sanitize

# The tsan build sends every loop of two or more iterations to the team; its
# test preset runs the tests listed in tests/CMakeLists.txt under
# ThreadSanitizer, on teams of 4 threads.
cmake --workflow --preset tsan

if ! command -v clang++ >/dev/null 2>&1; then
  echo "check.sh: clang++ not found, fuzz targets not run" >&2
  exit 0
fi
cmake --preset fuzz
cmake --build --preset fuzz
for target in build/fuzz/fuzz/qov_fuzz_*; do
  log=build/fuzz/$(basename "$target").log
  if ! "$target" -runs=20000 -seed=1 -artifact_prefix=build/fuzz/ >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "check.sh: $(basename "$target") failed; the input is in build/fuzz/" >&2
    exit 1
  fi
  echo "$(basename "$target"): $(grep -E '^Done' "$log")"
done
