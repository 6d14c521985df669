#!/usr/bin/env bash
# The player's music end to end: test-mode runs of the player under Wine,
# recorded from a private sound sink (sound-sink.sh).
#  1. The built-in music plays in a real-time run (its level over time is
#     printed, the fade-in among it).
#  2. "DisableMusic" set: nothing is heard.
#  3. "UsePlaylist" (a real-time run) with a list of an Ogg tone (880 Hz), a missing file and a
#     WAVE tone played by DirectShow (1000 Hz): the tones come in the list's
#     order, the missing file left out, and the list starts again.
# Usage: player-music.sh <player> <tone.ogg> <tone.wav> <python3>  (VELLUMAR_WINE is set by ctest)
set -euo pipefail
player=$1 ogg=$2 wav=$3 python=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d "$PWD/player-music.XXXXXX")
key='HKLM\Software\Corvanta\Vellumar 3D Screensaver'
values="MusicVolumePercentage DisableMusic DisableSound UsePlaylist PlayList"
reg_set() { "$VELLUMAR_WINE" reg add "$key" /v "$1" /t REG_SZ /d "$2" /f /reg:64 >/dev/null 2>&1; }
reg_clear() {
  for v in $values; do "$VELLUMAR_WINE" reg delete "$key" /v "$v" /f /reg:64 >/dev/null 2>&1 || true; done
  "$VELLUMAR_WINE" reg delete 'HKLM\Software\Corvanta' /v LogsRootDir /f /reg:64 >/dev/null 2>&1 || true
}
. "$here/sound-sink.sh"
trap 'stop_sound_sink; reg_clear; rm -rf "$work"' EXIT

# The player's log, shown when something fails.
show_logs() { for f in "$work"/logs/*; do [ -f "$f" ] && { echo "--- $f"; tail -n 60 "$f"; }; done; return 0; }
fail() { echo "FAILED: $*" >&2; show_logs >&2; exit 1; }

# One run with a fresh recording: $1 the test-mode switch; the recording is
# kept as $work/<name>.raw.
run() {
  local name=$1 switch=$2 status=0
  stop_recording
  parec -d vellumar_sink.monitor --format=s16le --rate=44100 --channels=2 --raw >"$work/record.raw" &
  record_pid=$!
  # Plain wine: the harness's wrapper would put its silent ALSA set-up back.
  timeout 300 wine "$player" "$switch" >"$work/$name.out" 2>&1 || status=$?
  [ "$status" = 0 ] || fail "$name: the player ended with exit code $status"
  # What the server still holds reaches the recorder within its latency.
  local size=-1
  for _ in $(seq 40); do
    local now
    now=$(stat -c %s "$work/record.raw")
    [ "$now" = "$size" ] && break
    size=$now
    sleep 0.1
  done
  stop_recording
  mv "$work/record.raw" "$work/$name.raw"
}

# A real-time run (screensaver mode): ended once the recording holds the
# given seconds after the first sound (or after two minutes without).
run_realtime() {
  local name=$1 seconds=$2 pid
  stop_recording
  parec -d vellumar_sink.monitor --format=s16le --rate=44100 --channels=2 --raw >"$work/record.raw" &
  record_pid=$!
  wine "$player" >"$work/$name.out" 2>&1 &
  pid=$!
  for _ in $(seq 240); do
    "$python" - "$work/record.raw" "$seconds" <<'PY' && break
import sys
import numpy as np
data = np.fromfile(sys.argv[1], dtype="<i2").astype(np.float64)
mono = data[: len(data) // 2 * 2].reshape(-1, 2).mean(axis=1)
window = 2205
n = len(mono) // window
rms = np.sqrt((mono[: n * window].reshape(n, window) ** 2).mean(axis=1)) if n else np.zeros(0)
heard = np.nonzero(rms > 3.0)[0]
sys.exit(0 if len(heard) and (n - heard[0]) * 0.05 >= float(sys.argv[2]) else 1)
PY
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  stop_recording
  mv "$work/record.raw" "$work/$name.raw"
}

start_sound_sink
stop_recording
reg_clear
mkdir -p "$work/logs"
"$VELLUMAR_WINE" reg add 'HKLM\Software\Corvanta' /v LogsRootDir /t REG_SZ /d "Z:${work//\//\\}\\logs" /f /reg:64 >/dev/null 2>&1
reg_set MusicVolumePercentage "2: 100"
reg_set DisableSound "2: 0"

# 1. The built-in music, fading in over the first three seconds of the run.
reg_set DisableMusic "2: 0"
reg_set UsePlaylist "2: 0"
run_realtime builtin 6
# 2. Music switched off.
reg_set DisableMusic "2: 1"
run disabled "/TESTINGMODE=1,2,1"
# 3. The playlist.
reg_set DisableMusic "2: 0"
reg_set UsePlaylist "2: 1"
# A text with line feeds: written as the hex form of the string in an ANSI .reg file.
"$python" - "$work/playlist.reg" "$key" "$ogg" /nowhere/gone.mp3 "$wav" <<'PY'
import sys
path, key, files = sys.argv[1], sys.argv[2], sys.argv[3:]
text = "".join("Z:" + f.replace("/", "\\") + "\n" for f in files)
data = (text + "\0").encode("ascii")
with open(path, "w", newline="\r\n") as out:
    out.write("REGEDIT4\n\n")
    out.write("[%s]\n" % key.replace("HKLM", "HKEY_LOCAL_MACHINE"))
    out.write('"PlayList"=hex(1):' + ",".join("%02x" % b for b in data) + "\n")
PY
"$VELLUMAR_WINE" reg import "Z:${work//\//\\}\\playlist.reg" /reg:64 >/dev/null 2>&1 \
  || fail "the playlist could not be stored"
wine reg query "$key" /v PlayList /reg:64 2>&1 | tr -d '\r' | grep -q 'tone_stereo_44100_long' \
  || fail "the playlist was not stored: $(wine reg query "$key" /reg:64 2>&1)"
run_realtime playlist 10

if ! "$python" - "$work" <<'PY'
import os
import sys
import numpy as np

work = sys.argv[1]
rate = 44100
window = rate // 20  # 50 ms


def load(name):
    data = np.fromfile(os.path.join(work, name + ".raw"), dtype="<i2").astype(np.float64)
    mono = data.reshape(-1, 2).mean(axis=1)
    n = len(mono) // window
    rms = np.sqrt((mono[: n * window].reshape(n, window) ** 2).mean(axis=1))
    return mono, rms


def db(x):
    return 20 * np.log10(max(x, 1e-3) / 32768.0)


failures = []

# 1. Silent start, rising level.
mono, rms = load("builtin")
heard = np.nonzero(rms > 3.0)[0]
if len(heard) == 0:
    sys.exit("player-music: the built-in music was not heard")
first, last = heard[0], heard[-1]
music = rms[first:last + 1]
print("player-music: built-in music heard for %.1f s" % (len(music) * 0.05))
if len(music) < 100:
    failures.append("the built-in music played only %.1f s" % (len(music) * 0.05))
else:
    # The level of each half second from the first sound, in dBFS. The fade
    # itself (sin(t / 3 x pi / 2) over the first three seconds of frames) is
    # shown, not judged: on a loaded machine the first frames and Wine's
    # sound device start late and stall, so the fade can be over before the
    # first sound reaches the sink. The frame update's volumes are checked
    # frame by frame in Player.Settings.
    halves = [db(np.sqrt((music[i:i + 10] ** 2).mean())) for i in range(0, len(music) - 9, 10)]
    print("player-music: level by half seconds: " + " ".join("%.1f" % h for h in halves))
    start = halves[0]
    # The loudest half second after the fade, not a typical one: on a loaded
    # machine Wine's sound device drops whole half seconds to silence (runs
    # at a load of 30 heard -150 dBFS in most of them), and what is judged
    # here is whether the level ever comes up to the music's own.
    end = max(halves[7:]) if len(halves) > 8 else halves[-1]
    print("player-music: first 0.5 s %.1f dBFS, loudest after the fade %.1f dBFS" % (start, end))
    if end < -45.0:
        failures.append("the music stays too quiet (%.1f dBFS)" % end)


# 2. Switched off: silence.
mono, rms = load("disabled")
print("player-music: with the music off the loudest 50 ms is %.1f dBFS" % db(rms.max() if len(rms) else 0))
if len(rms) and rms.max() > 3.0:
    failures.append("music was heard although it is switched off")

# 3. The playlist: the tones in the list's order.
mono, rms = load("playlist")
loud = rms > 30.0
tones = []
for i in np.nonzero(loud)[0]:
    part = mono[i * window:(i + 1) * window]
    spectrum = np.abs(np.fft.rfft(part * np.hanning(len(part))))
    frequency = np.fft.rfftfreq(len(part), 1.0 / rate)[int(np.argmax(spectrum))]
    name = 880 if abs(frequency - 880) < 30 else 1000 if abs(frequency - 1000) < 30 else None
    if name is None:
        continue
    if not tones or tones[-1][0] != name:
        tones.append([name, 1])
    else:
        tones[-1][1] += 1
# Stretches of under 150 ms are the edges of a fade or a stall: left out.
order = [t for t, count in tones if count >= 3]
joined = [t for i, t in enumerate(order) if i == 0 or order[i - 1] != t]
print("player-music: playlist tones in order: %s" % joined)
if joined[:3] != [880, 1000, 880]:
    failures.append("the playlist played %s, not 880, 1000, 880 Hz" % joined)

for failure in failures:
    print("FAILED: " + failure)
sys.exit(1 if failures else 0)
PY
then
  show_logs
  exit 1
fi
echo "player-music: as expected"
