#!/usr/bin/env bash
# Configures a build folder (default: build/) for the Windows programs and their tests.
# Usage: scripts/configure.sh [build-folder] [extra cmake arguments...]
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$repo/build}
shift || true
deps=$("$repo/scripts/build-deps.sh" | sed -n 's/^DEPS_PREFIX=//p' | tail -1)
cmake -S "$repo" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/Toolchain-x86_64-w64-mingw32.cmake" \
  -DVELLUMAR_DEPS_PREFIX="$deps" "$@" >/dev/null
echo "$build"
