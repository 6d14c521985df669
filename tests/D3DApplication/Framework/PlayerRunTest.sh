#!/usr/bin/env bash
# The player itself under Wine on the virtual display:
#  1. the screenshot test mode renders fixed steps of 1/25 s and writes
#     numbered JPEG pictures into the current folder. The first camera shot
#     rises out of the loading picture over its black time (a second), so
#     from the shot at 1 s on the landscape fills every picture;
#  2. a normal run renders through the fade, paced to its frame-rate limit,
#     until it is asked to close, and ends with exit code 0;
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

# Mean brightness of a picture (all channels).
brightness() {
  "$python" -c 'import sys
from PIL import Image, ImageStat
print(sum(ImageStat.Stat(Image.open(sys.argv[1]).convert("RGB")).mean) / 3)' "$1"
}

# 1. Screenshot test mode: 3 shots, 1 second of warm-up, 1 second apart.
rm -f "$log"
status=0
timeout 180 "$VELLUMAR_WINE" "$player" "/TESTINGMODE=3,1,1" || status=$?
[ "$status" = 0 ] || fail "test mode ended with exit code $status"
check_log
grep -qF "Local date/time: 01.08.2022 01 01:35:" "$log" || fail "test mode must use its fixed date"
grep -qF "Deleting splash screen" "$log" || fail "the fade never finished"
for shot in 1 2 3; do
  [ -f "$(printf "Vellumar%02d.jpg" "$shot")" ] || fail "picture $shot was not written"
done
[ ! -f Vellumar04.jpg ] || fail "more pictures than shots"
b1=$(brightness Vellumar01.jpg)
b2=$(brightness Vellumar02.jpg)
b3=$(brightness Vellumar03.jpg)
# The first camera shot rises out of the loading screen within its first
# second; from then on the landscape fills the picture.
"$python" -c "import sys; b1, b2, b3 = $b1, $b2, $b3
sys.exit(0 if min(b1, b2, b3) > 10 else 1)" ||
  fail "brightness of the shots $b1, $b2, $b3: expected the landscape in every picture"
echo "test mode: pictures and log as expected ($b1, $b2, $b3)"

# 2. A normal run, closed from outside once the fade has ended.
rm -f "$log"
"$VELLUMAR_WINE" "$player" &
player_pid=$!
for _ in $(seq 1200); do
  grep -qF "Deleting splash screen" "$log" 2>/dev/null && break
  sleep 0.1
done
"$VELLUMAR_WINE" taskkill /im "$(basename "$player")" >/dev/null || true
status=0
wait "$player_pid" || status=$?
[ "$status" = 0 ] || fail "normal run ended with exit code $status"
grep -qF "Deleting splash screen" "$log" || fail "the normal run never finished its fade"
check_log
# Paced to the limit (25 or 30 frames per second by the monitor), not as fast
# as it can. Only the ceiling is checked: how fast a busy machine renders is
# the benchmark's business.
fps=$(sed -n 's/.*Average FPS: \([0-9.]*\).*/\1/p' "$log" | tail -1)
[ -n "$fps" ] || fail "no frame-rate summary"
"$python" -c "import sys; sys.exit(0 if 0 < $fps <= 31 else 1)" || fail "average frame rate $fps is not paced"
echo "normal run: rendered through the fade at $fps frames per second, closed cleanly"
