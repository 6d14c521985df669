#!/usr/bin/env bash
# The settings dialog's monitor and mode lists on two monitors: a virtual X
# display of two screens joined by Xinerama and a copy of the harness's Wine
# prefix told not to use XRandR (Wine then sees two monitors and adapters).
# Usage: SettingsTwoMonitorsTest.sh <Settings.Dialog test program>   (run by ctest)
set -euo pipefail
test_program=$1
. "$(dirname "$VELLUMAR_WINE")/env"
work=$(mktemp -d "$PWD/two-monitors.XXXXXX")
. "$(dirname "$0")/../../scripts/virtual-display.sh"
vellumar_start_xvfb 130 "$work/xvfb.log" -screen 0 1024x768x24 -screen 1 800x600x24 +xinerama
cleanup() {
  WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
  kill "$VELLUMAR_XVFB_PID" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp -a "$WINEPREFIX" "$work/prefix"
export WINEPREFIX="$work/prefix" DISPLAY="$VELLUMAR_XVFB_DISPLAY"
wine reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /t REG_SZ /d N /f >/dev/null
wineserver -w
wine "$test_program" --gtest_filter='SettingsDialogTwoMonitors.*'
