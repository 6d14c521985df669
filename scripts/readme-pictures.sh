#!/usr/bin/env bash
# The pictures under the README's first lines: builds the player, runs it in
# its screenshot test mode under Wine on a virtual display of 1024 x 768 and
# keeps one picture from the middle of each camera group's shot, made
# smaller, as docs/pictures/<group>.jpg.
#
# The groups, their order and the picture times: scripts/camera-groups.sh.
#
# Usage: scripts/readme-pictures.sh
#   VELLUMAR_BUILD_DIR  build folder (default: build/)
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VELLUMAR_BUILD_DIR:-$repo/build}
say() { echo "readme-pictures: $*" >&2; }
. "$repo/scripts/camera-groups.sh"
groups=("${vellumar_camera_groups[@]}")
test_mode=$vellumar_every_group_test_mode

"$repo/scripts/setup.sh" >/dev/null
"$repo/scripts/configure.sh" "$build" >/dev/null
cmake --build "$build" --target VellumarPlayer >/dev/null
player="$build/player/Vellumar 3D Screensaver.exe"
[ -f "$player" ] || { say "the build made no player at $player"; exit 1; }

. "$repo/scripts/wine-speed.sh"
run="$build/readme-pictures"
mkdir -p "$run"
export WINEPREFIX="$run/prefix"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=en_US.UTF-8
if [ ! -d "$WINEPREFIX/drive_c" ]; then
  say "making the Wine prefix $WINEPREFIX (once)"
  wineboot -i >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  wineserver -w
fi

. "$repo/scripts/virtual-display.sh"
vellumar_start_xvfb 90 "$run/xvfb.log" -screen 0 1024x768x24
trap vellumar_stop_wine_and_xvfb EXIT
export DISPLAY=$VELLUMAR_XVFB_DISPLAY
vellumar_silent_sound "$run"
vellumar_wine_speed_registry

shots="$run/shots"
rm -rf "$shots"
mkdir -p "$shots"
cd "$shots"
say "running the player with /TESTINGMODE=$test_mode (a few minutes)"
status=0
timeout 1800 wine "$player" "/TESTINGMODE=$test_mode" >"$run/player.out" 2>&1 || status=$?
[ "$status" = 0 ] || { say "the player ended with exit code $status"; exit 1; }

out="$repo/docs/pictures"
mkdir -p "$out"
for i in "${!groups[@]}"; do
  shot=$(printf 'Vellumar%02d.jpg' $((i + 1)))
  [ -f "$shot" ] || { say "the player wrote no $shot"; exit 1; }
  convert "$shot" -resize 800x600 -strip -quality 88 "$out/${groups[$i]}.jpg"
done
say "pictures: $(cd "$out" && ls -s --block-size=K | tr '\n' ' ')"
