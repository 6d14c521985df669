#!/usr/bin/env bash
# Sets up this machine, builds everything and runs the player.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VELLUMAR_BUILD_DIR:-$repo/build}
"$repo/scripts/setup.sh" >/dev/null
"$repo/scripts/configure.sh" "$build" >/dev/null
cmake --build "$build" -j "$(nproc)"
echo "run-player: everything is built in $build; the player program itself is not part of the build yet."
