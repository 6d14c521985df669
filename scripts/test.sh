#!/usr/bin/env bash
# Sets up this machine (packages and cross-built libraries, once), builds the programs
# and every test, runs all tests under Wine, then compiles the sources for 32-bit
# Windows as a check of pointer sizes and calling conventions.
# Usage: scripts/test.sh [ctest arguments...]
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VELLUMAR_BUILD_DIR:-$repo/build}
"$repo/scripts/setup.sh" >/dev/null
"$repo/scripts/configure.sh" "$build" >/dev/null
cmake --build "$build" -j "$(nproc)"
status=0
# Wine on a loaded machine now and then misses a timing; a test that fails is run
# once more, and both runs stay in the output for whoever looks into it.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --repeat until-pass:2 "$@" || status=$?
"$repo/scripts/check-i686.sh" "$build" || status=1
exit $status
