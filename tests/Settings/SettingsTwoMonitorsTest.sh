#!/usr/bin/env bash
# The settings dialog's monitor and mode lists on two monitors: a virtual X
# display of two screens joined by Xinerama and a copy of the harness's Wine
# prefix told not to use XRandR (Wine then sees two monitors and adapters).
# Usage: SettingsTwoMonitorsTest.sh <Settings.Dialog test program>   (run by ctest)
set -euo pipefail
test_program=$1
. "$(dirname "$VELLUMAR_WINE")/env"
work=$(mktemp -d "$PWD/two-monitors.XXXXXX")
. "$(dirname "$0")/../Support/two-monitors.sh"
trap 'vellumar_end_two_monitors "$work"; rm -rf "$work"' EXIT
vellumar_two_monitors "$work" 130
wineserver -w
wine "$test_program" --gtest_filter='SettingsDialogTwoMonitors.*'
