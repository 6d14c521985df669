#!/usr/bin/env bash
# Plays a static WAVE tone and a streamed Ogg tone through Wine into a private
# PulseAudio null sink (which keeps real time), records the sink with parec,
# and checks what came out: two tones at their frequencies and level, in that
# order, and silence after the stop.
# Usage: playback.sh <PlaybackProgram.exe> <tone.wav> <tone.ogg> <python3>
set -euo pipefail
program=$1 wav=$2 ogg=$3 python=$4
work=$(mktemp -d)
. "$(dirname "${BASH_SOURCE[0]}")/sound-sink.sh"
trap 'stop_sound_sink; rm -rf "$work"' EXIT
start_sound_sink
if ! wine "$program" "$wav" "$ogg" >"$work/program.log" 2>&1; then
  echo "playback: the program failed" >&2
  cat "$work/program.log" >&2
  exit 1
fi
cat "$work/program.log"
# Let the recorder take what the server still holds: the null sink keeps
# real time, so the recording grows by half a second of sound (44100 frames
# of 4 bytes a second) once the server has passed on everything before it.
# Bounded at a minute of waiting.
recorded_at_end=$(stat -c %s "$work/record.raw")
for _ in $(seq 600); do
  [ $(($(stat -c %s "$work/record.raw") - recorded_at_end)) -ge 88200 ] && break
  sleep 0.1
done
[ $(($(stat -c %s "$work/record.raw") - recorded_at_end)) -ge 88200 ] ||
  { echo "playback: the recorder stopped taking sound after the program ended" >&2; exit 1; }
stop_recording

"$python" - "$work/record.raw" <<'PY'
import sys
import numpy as np

data = np.fromfile(sys.argv[1], dtype="<i2").astype(np.float64)
rate = 44100
frames = data.reshape(-1, 2)
mono = frames.mean(axis=1)
window = rate // 20  # 50 ms
n = len(mono) // window
if n == 0:
    sys.exit("playback: nothing was recorded")
rms = np.sqrt((mono[: n * window].reshape(n, window) ** 2).mean(axis=1))
loud = rms > 1000.0

# Runs of loud windows, gaps shorter than 300 ms bridged.
segments = []
i = 0
while i < n:
    if not loud[i]:
        i += 1
        continue
    j = i
    while j < n and (loud[j] or (j + 6 < n and loud[j:j + 6].any())):
        j += 1
    segments.append((i, j))
    i = j
print("playback: loud stretches (s):", [(round(a * 0.05, 2), round(b * 0.05, 2)) for a, b in segments])

def tone(a, b):
    if b - a < 6:
        sys.exit("playback: a tone of only %.2f s" % ((b - a) * 0.05))
    # The middle of the stretch: no fade edges.
    part = mono[(a + 2) * window:(b - 2) * window]
    spectrum = np.abs(np.fft.rfft(part * np.hanning(len(part))))
    frequency = np.fft.rfftfreq(len(part), 1.0 / rate)[int(np.argmax(spectrum))]
    level = np.sqrt((part ** 2).mean())
    return frequency, level

# On a busy machine Wine's mixer can stall for a moment and cut a tone in
# two: stretches of one frequency in a row are one tone.
tones = []
for a, b in segments:
    frequency, level = tone(a, b)
    if tones and abs(tones[-1][0] - frequency) < 5.0:
        tones[-1][2].append(level)
        tones[-1][3] = b
    else:
        tones.append([frequency, a, [level], b])

expected = [("static WAVE tone", 1000.0), ("streamed Ogg tone", 880.0)]
if len(tones) != len(expected):
    sys.exit("playback: expected two tones, heard %s Hz" % [round(t[0], 1) for t in tones])
full_scale_rms = 0.5 * 32767 / np.sqrt(2)  # the tones' amplitude is half of full scale
for (frequency, a, levels, b), (name, want) in zip(tones, expected):
    print("playback: %s: %.1f Hz, %s dB against the file, %.2f s" %
          (name, frequency, ", ".join("%.1f" % (20 * np.log10(l / full_scale_rms)) for l in levels), (b - a) * 0.05))
    if abs(frequency - want) > 5.0:
        sys.exit("playback: %s came out at %.1f Hz, not %.0f Hz" % (name, frequency, want))
    for level in levels:
        if abs(20 * np.log10(level / full_scale_rms)) > 3.0:
            sys.exit("playback: %s came out off its level" % name)

# After the stop the stream stays open and silent for 1.5 s.
end = segments[-1][1]
after = rms[end + 2:]
if len(after) < 10:
    sys.exit("playback: the recording ends too soon after the stop")
if after.max() > 100.0:
    sys.exit("playback: sound after the stop (rms %.0f)" % after.max())
print("playback: silence after the stop")
PY
