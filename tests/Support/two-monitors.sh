# Sourced by the tests that need two monitors under Wine: a virtual X display
# of two screens (1024 x 768 and 800 x 600) joined by Xinerama, and a copy of
# the harness's Wine prefix told not to use XRandR, which gives Direct3D two
# adapters in one group.
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/virtual-display.sh"

# vellumar_two_monitors WORK FIRST
# The display (from number FIRST, its log in WORK) and the prefix copy
# (WORK/prefix), both exported as DISPLAY and WINEPREFIX. Returns 1 when the
# display did not come up.
vellumar_two_monitors() {
  local work=$1 first=$2
  vellumar_start_xvfb "$first" "$work/xvfb.log" -screen 0 1024x768x24 -screen 1 800x600x24 +xinerama || return 1
  cp -a "$WINEPREFIX" "$work/prefix"
  export WINEPREFIX="$work/prefix" DISPLAY="$VELLUMAR_XVFB_DISPLAY"
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /t REG_SZ /d N /f >/dev/null
}

# vellumar_end_two_monitors WORK
# Ends the copy's Wine server (never the harness's) and the display.
vellumar_end_two_monitors() {
  WINEPREFIX="$1/prefix" wineserver -k 2>/dev/null || true
  [ -z "${VELLUMAR_XVFB_PID:-}" ] || kill "$VELLUMAR_XVFB_PID" 2>/dev/null || true
}
