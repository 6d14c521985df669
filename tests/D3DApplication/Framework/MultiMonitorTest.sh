#!/usr/bin/env bash
# Two monitors under Wine: a virtual X display of two screens joined by
# Xinerama, and a copy of the harness's Wine prefix told not to use XRandR,
# give Direct3D two adapters in one group. Runs the multi-monitor test program
# there, then the player in test mode.
# Usage: MultiMonitorTest.sh <test program> <player>   (run by ctest; VELLUMAR_WINE is set)
set -euo pipefail
test_program=$1
player=$2
harness_dir=$(dirname "$VELLUMAR_WINE")
. "$harness_dir/env"
work=$(mktemp -d "$PWD/multi-monitor.XXXXXX")

. "$(dirname "$0")/../../Support/two-monitors.sh"
trap 'vellumar_end_two_monitors "$work"; rm -rf "$work"' EXIT
vellumar_two_monitors "$work" 120
# The copy is of a live prefix, whose registry files can still hold a log
# folder another test set and has since taken back: the log goes to its default.
wine reg delete 'HKLM\Software\Corvanta' /v LogsRootDir /f /reg:64 >/dev/null 2>&1 || true
wineserver -w

wine "$test_program"

# The player on two monitors: both are found, the run ends cleanly.
log="$WINEPREFIX/drive_c/windows/system32/Vellumar.log"
rm -f "$log"
cd "$work"
timeout 180 wine "$player" "/TESTINGMODE=1,1,1" || { status=$?; cat "$log" >&2; echo "FAILED: the player ended with $status" >&2; exit 1; }
grep -q "Monitor 0 found. l: 0 r: 1024 t: 0 b: 768" "$log" || { cat "$log" >&2; echo "FAILED: first monitor" >&2; exit 1; }
grep -q "Monitor 1 found. l: 0 r: 800 t: 0 b: 600" "$log" || { cat "$log" >&2; echo "FAILED: second monitor" >&2; exit 1; }
grep -q "Using device: HAL" "$log" || { cat "$log" >&2; echo "FAILED: no device" >&2; exit 1; }
[ -f Vellumar01.jpg ] || { echo "FAILED: no picture" >&2; exit 1; }
echo "two monitors: both found, the player ran"
