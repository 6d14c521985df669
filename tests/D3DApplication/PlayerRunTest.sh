#!/usr/bin/env bash
# The player itself under Wine on the virtual display:
#  1. the screenshot test mode renders fixed steps and writes numbered JPEG
#     pictures into the current folder: the empty sky fades in over three
#     seconds, so the shots at 1, 2 and 3 seconds show 50 %, 87 % and 100 %
#     of the sky colour;
#  2. a normal run presents frames on the screen until it is asked to close,
#     and ends with exit code 0;
#  3. both runs write the system information and "Using device: ..." to the
#     log, and release the device and Direct3D once.
# Usage: PlayerRunTest.sh <path of the player>   (run by ctest; VELLUMAR_WINE is set)
set -euo pipefail
player=$1
. "$(dirname "$VELLUMAR_WINE")/env"
python=/usr/bin/python3
log="$WINEPREFIX/drive_c/windows/system32/Vellumar.log"
work=$(mktemp -d "$PWD/player-run.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
  echo "FAILED: $*" >&2
  [ -f "$log" ] && { echo "--- log ---" >&2; cat "$log" >&2; }
  exit 1
}

# The log of one run must describe the machine and the device and end cleanly.
check_log() {
  [ -f "$log" ] || fail "no log file at $log"
  for line in "Local date/time: " "CPU: " "Microsoft Windows" "User has administrative rights: " \
              "Adapter description: " "MaxTextureWidth = " "Using device: HAL (hw vp): " \
              "Available texture memory: " "FinalCleanup"; do
    grep -qF -- "$line" "$log" || fail "log line missing: $line"
  done
  grep -qE -- "Build Hash: ([0-9a-f]{40}|unknown)" "$log" || fail "no build hash in the log"
  for line in "Release m_pd3dDevice" "Release m_pD3D"; do
    [ "$(grep -cF -- "$line" "$log")" = 1 ] || fail "\"$line\" must appear exactly once"
  done
}

# Colour at (x, y) of a picture, as "r g b".
pixel() {
  "$python" -c 'import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert("RGB")
print(*im.getpixel((int(sys.argv[2]), int(sys.argv[3]))))' "$@"
}

# Each channel within the tolerance of the expected one.
near() {
  local actual=($1) expected=($2) tolerance=$3
  for i in 0 1 2; do
    local d=$(( actual[i] - expected[i] ))
    (( d < 0 )) && d=$(( -d ))
    (( d <= tolerance )) || return 1
  done
}

# 1. Screenshot test mode: 3 shots, 1 second of warm-up, 1 second apart.
rm -f "$log"
status=0
timeout 180 "$VELLUMAR_WINE" "$player" "/TESTINGMODE=3,1,1" || status=$?
[ "$status" = 0 ] || fail "test mode ended with exit code $status"
check_log
grep -qF "Local date/time: 01.08.2022 01 01:35:" "$log" || fail "test mode must use its fixed date"
# The sky colour (40, 80, 160) times the fade level sin(t / 3 * 90 degrees).
expected_colours=("20 40 80" "35 69 139" "40 80 160")
for shot in 1 2 3; do
  file=$(printf "Vellumar%02d.jpg" "$shot")
  [ -f "$file" ] || fail "picture $file was not written"
  colour=$(pixel "$file" 200 150)
  near "$colour" "${expected_colours[shot - 1]}" 6 ||
    fail "$file shows ($colour) at the window centre, expected about (${expected_colours[shot - 1]})"
done
[ ! -f Vellumar04.jpg ] || fail "more pictures than shots"
echo "test mode: pictures and log as expected"

# 2. A normal run, closed from outside once the fade-in has shown the sky.
rm -f "$log"
"$VELLUMAR_WINE" "$player" &
player_pid=$!
screen_colour() {
  "$python" - "$DISPLAY" <<'PY' || true
import subprocess, sys
from io import BytesIO
from PIL import Image
png = subprocess.run(["import", "-display", sys.argv[1], "-window", "root", "png:-"], capture_output=True).stdout
print(*Image.open(BytesIO(png)).convert("RGB").getpixel((200, 150)))
PY
}
colour=""
for _ in $(seq 30); do
  sleep 1
  colour=$(screen_colour)
  near "$colour" "40 80 160" 6 && break
done
"$VELLUMAR_WINE" taskkill /im "$(basename "$player")" >/dev/null || true
status=0
wait "$player_pid" || status=$?
[ "$status" = 0 ] || fail "normal run ended with exit code $status"
near "$colour" "40 80 160" 6 || fail "the screen shows ($colour), not the presented sky colour"
check_log
echo "normal run: frames presented, closed cleanly"
