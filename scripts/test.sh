#!/usr/bin/env bash
# Sets up this machine (packages and cross-built libraries, once), builds the programs
# and every test, runs all tests under Wine, then compiles the sources for 32-bit
# Windows as a check of pointer sizes and calling conventions, and runs the
# benchmark's short form (scripts/benchmark.sh --short).
# Usage: scripts/test.sh [ctest arguments...]
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VELLUMAR_BUILD_DIR:-$repo/build}
"$repo/scripts/setup.sh" >/dev/null
"$repo/scripts/configure.sh" "$build" >/dev/null
cmake --build "$build" -j "$(nproc)"
status=0
# No test is run a second time: tests wait for what they check with generous
# bounds instead of fixed times, so a failure is a fault to look into. The one
# exception is the recorded sound check (Audio.Playback): Wine's sound mixer
# is a real-time thread, and on a machine loaded with the rest of the suite it
# misses periods, which cuts gaps into the recorded tones (seen at load 25-45
# on 8 cores: a one-second tone in three pieces). It gets one more run.
# (A run with ctest arguments runs what they select, once.)
if [ $# -eq 0 ]; then
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -E '^Audio\.Playback$' || status=$?
  ctest --test-dir "$build" --output-on-failure -R '^Audio\.Playback$' --repeat until-pass:2 || status=$?
else
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@" || status=$?
fi
"$repo/scripts/check-i686.sh" "$build" || status=1
# The benchmark once in its short form, so that it keeps working: it fails
# only when a program crashed or a figure is missing, never on a speed.
if [ $# -eq 0 ]; then
  VELLUMAR_BUILD_DIR="$build" "$repo/scripts/benchmark.sh" --short || status=1
fi
exit $status
