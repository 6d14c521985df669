#!/usr/bin/env bash
# The settings dialog's monitor and mode lists on two monitors: a virtual X
# display of two screens joined by Xinerama and a copy of the harness's Wine
# prefix told not to use XRandR (Wine then sees two monitors and adapters).
# Usage: SettingsTwoMonitorsTest.sh <Settings.Dialog test program>   (run by ctest)
set -euo pipefail
test_program=$1
. "$(dirname "$VELLUMAR_WINE")/env"
work=$(mktemp -d "$PWD/two-monitors.XXXXXX")
n=130
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1024x768x24 -screen 1 800x600x24 +xinerama -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
cleanup() {
  WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
[ -e "/tmp/.X11-unix/X$n" ] || { echo "Xvfb with two screens did not start" >&2; exit 1; }
cp -a "$WINEPREFIX" "$work/prefix"
export WINEPREFIX="$work/prefix" DISPLAY=":$n"
wine reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /t REG_SZ /d N /f >/dev/null
wineserver -w
wine "$test_program" --gtest_filter='SettingsDialogTwoMonitors.*'
