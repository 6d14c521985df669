#!/usr/bin/env bash
# The user's playlist on the real player over days, on the harness's silent
# sound device (real-time runs, ended from outside):
#  1. a list of short tracks of each kind (WAVE and MP3 through DirectShow,
#     Ogg at 44.1 kHz stereo and at 8 kHz mono) with broken entries among
#     them (missing, empty, cut inside the header, random bytes): the log's
#     track starts show the good ones in order, round after round, past a
#     stall of the whole process in the middle; each broken entry has one
#     log line naming it and the reason;
#  2. a list of 5,000 entries: the first track starts as soon as with a
#     short list, and the process's threads and memory stay near those of
#     the short list (both printed).
# Usage: player-playlist.sh <player> <python3>  (VELLUMAR_WINE is set by ctest)
set -euo pipefail
player=$1 python=$2
. "$(dirname "$VELLUMAR_WINE")/env"
work=$(mktemp -d "$PWD/player-playlist.XXXXXX")
key='HKLM\Software\Corvanta\Vellumar 3D Screensaver'
values="DisableMusic DisableSound UsePlaylist PlayList MusicVolumePercentage"
log="$work/logs/Vellumar.log"
reg_set() { "$VELLUMAR_WINE" reg add "$key" /v "$1" /t REG_SZ /d "$2" /f /reg:64 >/dev/null 2>&1; }
reg_clear() {
  for v in $values; do "$VELLUMAR_WINE" reg delete "$key" /v "$v" /f /reg:64 >/dev/null 2>&1 || true; done
  "$VELLUMAR_WINE" reg delete 'HKLM\Software\Corvanta' /v LogsRootDir /f /reg:64 >/dev/null 2>&1 || true
}
player_pid=
stop_player() {
  [ -n "$player_pid" ] || return 0
  kill -CONT "$player_pid" 2>/dev/null || true
  "$VELLUMAR_WINE" taskkill /f /im "$(basename "$player")" >/dev/null 2>&1 || true
  wait "$player_pid" 2>/dev/null || true
  player_pid=
}
trap 'stop_player; reg_clear; rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*" >&2
  [ -f "$log" ] && { echo "--- log (music lines) ---" >&2; grep -a "Music\|FAILED\|DirectShow\|OggStream" "$log" | tail -n 80 >&2; }
  exit 1
}
win() { echo "Z:${1//\//\\}"; }

# The sounds: a tone a track, each of its own pitch.
mkdir -p "$work/music" "$work/logs"
m=$work/music
sox -n -r 22050 -c 1 -b 16 "$m/a.wav" synth 0.6 sine 500
sox -n -r 44100 -c 2 -b 16 "$m/b-src.wav" synth 0.6 sine 700
oggenc -Q -o "$m/b.ogg" "$m/b-src.wav"
sox -n -r 8000 -c 1 -b 16 "$m/c-src.wav" synth 0.6 sine 300
oggenc -Q -o "$m/c.ogg" "$m/c-src.wav"
good=("$m/a.wav" "$m/b.ogg" "$m/c.ogg")
if command -v lame >/dev/null; then
  sox -n -r 44100 -c 2 -b 16 "$m/d-src.wav" synth 0.6 sine 900
  lame --quiet "$m/d-src.wav" "$m/d.mp3"
  good+=("$m/d.mp3")
else
  echo "player-playlist: lame is missing (scripts/setup.sh installs it): no MP3 track in the list"
fi
: >"$m/empty.wav"
head -c 30 "$m/a.wav" >"$m/cut.wav"
# Random bytes below 0x80: no MPEG frame sync among them by chance.
head -c 20000 /dev/urandom | tr '\200-\377' '\000-\177' >"$m/random.mp3"
bad=("$m/missing.wav" "$m/empty.wav" "$m/cut.wav" "$m/random.mp3")

# The list in the registry: a text with line feeds, as the hex form of the
# string in an ANSI .reg file.
store_playlist() {
  "$python" - "$work/playlist.reg" "$key" "$@" <<'PY'
import sys
path, key, files = sys.argv[1], sys.argv[2], sys.argv[3:]
text = "".join("Z:" + f.replace("/", "\\") + "\n" for f in files)
data = (text + "\0").encode("ascii")
with open(path, "w", newline="\r\n") as out:
    out.write("REGEDIT4\n\n")
    out.write("[%s]\n" % key.replace("HKLM", "HKEY_LOCAL_MACHINE"))
    out.write('"PlayList"=hex(1):' + ",".join("%02x" % b for b in data) + "\n")
PY
  "$VELLUMAR_WINE" reg import "$(win "$work/playlist.reg")" /reg:64 >/dev/null 2>&1 || fail "the playlist could not be stored"
}

# Starts the player in a normal run with a fresh log.
start_player() {
  rm -f "$log"
  "$VELLUMAR_WINE" "$player" >"$work/player.out" 2>&1 &
  player_pid=$!
  started_at=$(date +%s.%N)
}
starts() {
  local n
  n=$(grep -ac 'Music: playing "' "$log" 2>/dev/null || true)
  echo "${n:-0}"
}
# Waits (generously) until the log holds $1 track starts.
wait_for_starts() {
  for _ in $(seq 2400); do
    [ "$(starts)" -ge "$1" ] && return 0
    kill -0 "$player_pid" 2>/dev/null || fail "the player ended early"
    sleep 0.1
  done
  fail "only $(starts) track starts within four minutes, $1 expected"
}
since_start() { awk -v a="$started_at" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }'; }
# Threads and resident memory (kB) of the running player.
threads() { ls "/proc/$player_pid/task" | wc -l; }
memory() { awk '/^VmRSS/ { print $2 }' "/proc/$player_pid/status"; }

rm -f "$WINEPREFIX/drive_c/windows/system32/Vellumar.log"
reg_clear
"$VELLUMAR_WINE" reg add 'HKLM\Software\Corvanta' /v LogsRootDir /t REG_SZ /d "$(win "$work/logs")" /f /reg:64 >/dev/null 2>&1
reg_set MusicVolumePercentage "2: 100"
reg_set DisableSound "2: 0"
reg_set DisableMusic "2: 0"
reg_set UsePlaylist "2: 1"

# 1. The short list, broken entries between the good ones, played round
#    after round, the whole process stopped for 3 s after the first round.
list=()
for i in "${!good[@]}"; do
  list+=("${good[$i]}")
  [ "$i" -lt "${#bad[@]}" ] && list+=("${bad[$i]}")
done
for ((i = ${#good[@]}; i < ${#bad[@]}; i++)); do list+=("${bad[$i]}"); done
store_playlist "${list[@]}"
start_player
n=${#good[@]}
wait_for_starts 1
short_start=$(since_start)
wait_for_starts $((n + 1))
short_threads=$(threads) short_memory=$(memory)
kill -STOP "$player_pid"
sleep 3 # the stall itself, not a wait for a result
kill -CONT "$player_pid"
wait_for_starts $((2 * n + 2))
stop_player
expected=()
for round in 1 2 3; do expected+=("${good[@]}"); done
"$python" - "$log" "$((2 * n + 2))" "${expected[@]}" <<'PY' || fail "the tracks did not play in the list's order"
import re, sys
log, count, expected = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
started = re.findall(r'Music: playing "([^"]*)"', open(log, encoding="latin-1").read())
want = ["Z:" + f.replace("/", "\\") for f in expected][:count]
print("player-playlist: track starts: " + ", ".join(s.rsplit("\\", 1)[-1] for s in started))
sys.exit(0 if started[:count] == want else 1)
PY
for f in "${bad[@]}"; do
  lines=$(grep -acF "Music: skipped \"$(win "$f")\": " "$log" || true)
  [ "$lines" = 1 ] || fail "$(basename "$f"): $lines log lines, one expected"
  grep -aF "Music: skipped \"$(win "$f")\": " "$log"
done
echo "player-playlist: short list: first track after ${short_start} s, $short_threads threads, ${short_memory} kB"

# 2. 5,000 entries.
big=()
for ((i = 0; i < 5000; i++)); do big+=("${good[$((i % n))]}"); done
store_playlist "${big[@]}"
start_player
wait_for_starts 1
big_start=$(since_start)
wait_for_starts 3
big_threads=$(threads) big_memory=$(memory)
stop_player
echo "player-playlist: 5,000 entries: first track after ${big_start} s, $big_threads threads, ${big_memory} kB"
"$python" - "$short_start" "$big_start" "$short_threads" "$big_threads" "$short_memory" "$big_memory" <<'PY' || fail "the long list costs too much"
import sys
s0, s1, t0, t1, m0, m1 = map(float, sys.argv[1:])
problems = []
if s1 > s0 * 2 + 30:
    problems.append("start-up %.1f s against %.1f s" % (s1, s0))
if t1 > t0 + 16:
    problems.append("%d threads against %d" % (t1, t0))
if m1 > m0 + 64 * 1024:
    problems.append("%d kB against %d kB" % (m1, m0))
print("\n".join(problems))
sys.exit(1 if problems else 0)
PY
echo "player-playlist: as expected"
