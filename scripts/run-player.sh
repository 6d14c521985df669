#!/usr/bin/env bash
# Sets up this machine (once), builds the player and runs it under Wine: in a window on your X display when
# $DISPLAY works, otherwise on a virtual display (Xvfb) in the screenshot test
# mode, and says where the pictures and the log are.
#
# Usage: scripts/run-player.sh [player arguments...]
#        scripts/run-player.sh --settings [switch]   the settings program instead
#          ("Vellumar 3D Screensaver.scr"; no switch: the settings dialog, "/s": the
#          screensaver run, which starts the player). Without a display it is shown
#          on a virtual one, and a picture of the screen is saved once it shows.
#   VELLUMAR_BUILD_DIR  build folder (default: build/)
#   VELLUMAR_TEST_MODE  the "/TESTINGMODE=" numbers of a run without display: pictures,
#                       seconds before the first, seconds between them (default: one
#                       picture of each camera group, scripts/camera-groups.sh)
#   WINEPREFIX          Wine prefix (default: a prefix of its own in the build folder)
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VELLUMAR_BUILD_DIR:-$repo/build}
say() { echo "run-player: $*" >&2; }
# Mesa's software renderer at full speed (allocator settings, CSMT off).
. "$repo/scripts/wine-speed.sh"
. "$repo/scripts/virtual-display.sh"
. "$repo/scripts/camera-groups.sh"

settings=0
if [ "${1:-}" = "--settings" ]; then
  settings=1
  shift
fi

"$repo/scripts/setup.sh" >/dev/null
"$repo/scripts/configure.sh" "$build" >/dev/null
cmake --build "$build" --target VellumarPlayer VellumarSettings
player="$build/player/Vellumar 3D Screensaver.exe"
[ -f "$player" ] || { say "the build made no player at $player"; exit 1; }
# The settings program is built beside the player, where it looks for it.
scr="$build/player/Vellumar 3D Screensaver.scr"
[ -f "$scr" ] || { say "the build made no settings program at $scr"; exit 1; }

run_dir="$build/run-player"
mkdir -p "$run_dir"
export WINEPREFIX=${WINEPREFIX:-$run_dir/prefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
if [ ! -d "$WINEPREFIX/drive_c" ]; then
  say "making the Wine prefix $WINEPREFIX (once)"
  wineboot -i >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  vellumar_wine_speed_registry
  wineserver -w
fi
# Our own prefix may have been made before this setting existed; a prefix
# given in WINEPREFIX is someone's own and keeps its settings.
[ "$WINEPREFIX" != "$run_dir/prefix" ] || vellumar_wine_speed_registry
# Wine's desktop process, started by the commands above, keeps the display it
# was started with (none, on a machine without one): let the session end so
# the program below starts a new one on the display it is given.
wineserver -w
log="$WINEPREFIX/drive_c/windows/system32/Vellumar.log"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  cd "$run_dir"
  status=0
  if [ "$settings" = 1 ]; then
    say "running the settings program on display $DISPLAY ${*:-(the settings dialog)}"
    wine "$scr" "$@" || status=$?
    say "the settings program ended with exit code $status"
    exit "$status"
  fi
  say "running on display $DISPLAY; close the window with Alt+F4 (or Ctrl+C here)"
  wine "$player" "$@" || status=$?
  say "the player ended with exit code $status; its log: $log"
  exit "$status"
fi

# No usable display: a virtual one, and the test mode so that there is
# something to look at afterwards.
vellumar_start_xvfb 90 "$run_dir/xvfb.log" -screen 0 1280x1024x24
trap vellumar_stop_wine_and_xvfb EXIT
export DISPLAY=$VELLUMAR_XVFB_DISPLAY
# Silent sound, as in the tests.
vellumar_silent_sound "$run_dir"

if [ "$settings" = 1 ]; then
  # Someone would have to answer the settings program: show it, take a
  # picture of the screen once something is on it, and end it.
  cd "$run_dir"
  say "no display: the settings program ${*:-(the settings dialog)} on the virtual display $DISPLAY"
  wine "$scr" "$@" &
  picture="$run_dir/settings.png"
  rm -f "$picture"
  for _ in $(seq 120); do
    sleep 0.5
    if import -window root "$picture.tmp.png" 2>/dev/null &&
       [ "$(convert "$picture.tmp.png" -format '%[fx:standard_deviation>0]' info:)" = 1 ]; then
      # Once more when it has had time to draw itself whole.
      sleep 1
      import -window root "$picture" 2>/dev/null
      break
    fi
  done
  rm -f "$picture.tmp.png"
  [ -f "$picture" ] || { say "nothing showed on the screen"; exit 1; }
  say "picture of the screen: $picture"
  exit 0
fi

args=("$@")
if ! printf '%s\n' "${args[@]+"${args[@]}"}" | grep -q '^/TESTINGMODE='; then
  args+=("/TESTINGMODE=${VELLUMAR_TEST_MODE:-$vellumar_every_group_test_mode}")
fi
# Every run's pictures in a folder of their own: an earlier run's stay.
pictures="$run_dir/pictures/$(date +%Y%m%d-%H%M%S)"
mkdir -p "$pictures"
cd "$pictures"
say "no display: running on the virtual display $DISPLAY with ${args[*]}"
if [ "${args[*]}" = "/TESTINGMODE=$vellumar_every_group_test_mode" ]; then
  say "one picture of each camera group (${vellumar_camera_groups[*]}): a few minutes"
fi
status=0
wine "$player" "${args[@]}" || status=$?
say "the player ended with exit code $status"
say "pictures: $pictures ($(ls "$pictures" | tr '\n' ' '))"
say "earlier runs' pictures: $run_dir/pictures"
say "log: $log"
exit "$status"
