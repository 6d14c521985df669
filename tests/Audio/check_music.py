#!/usr/bin/env python3
"""Checks the built-in music as a listener would: decoded with oggdec, the
peak stays below full scale, the loudness is even over the piece (no 10 s
stretch far louder or quieter than the middle of the rest) and the wrap
from the last sample to the first is no larger a step than the music itself
makes, so the loop does not click.

usage: check_music.py Music01.ogg WORK_FOLDER
"""
import os
import subprocess
import sys
import wave

import numpy


def main():
    ogg, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    decoded = os.path.join(work, "decoded.wav")
    subprocess.run(["oggdec", "-Q", "-o", decoded, ogg], check=True)
    with wave.open(decoded, "rb") as w:
        rate, channels = w.getframerate(), w.getnchannels()
        samples = numpy.frombuffer(w.readframes(w.getnframes()), dtype="<i2").reshape(-1, channels) / 32768.0
    failures = []
    seconds = len(samples) / rate
    print("length %.1f s, %d Hz, %d channels" % (seconds, rate, channels))
    if not 90 <= seconds <= 600:
        failures.append("length %.1f s is not a few minutes" % seconds)

    peak = numpy.abs(samples).max()
    print("peak %.3f (%.1f dBFS)" % (peak, 20 * numpy.log10(peak)))
    if peak >= 0.95:
        failures.append("peak %.3f reaches full scale" % peak)

    window = 10 * rate
    levels = []
    for start in range(0, len(samples) - window + 1, window):
        rms = numpy.sqrt(numpy.mean(samples[start:start + window] ** 2))
        levels.append(20 * numpy.log10(max(rms, 1e-9)))
    median = numpy.median(levels)
    print("10 s loudness (dBFS): " + " ".join("%.1f" % l for l in levels))
    for i, level in enumerate(levels):
        if abs(level - median) > 8.0:
            failures.append("stretch at %d s is %.1f dB from the median %.1f" % (i * 10, level - median, median))
    if median < -30.0:
        failures.append("too quiet: median %.1f dBFS" % median)

    # The wrap: the step from the last sample to the first against the
    # steps inside the music (their 99.9th percentile).
    steps = numpy.abs(numpy.diff(samples, axis=0))
    typical = numpy.percentile(steps, 99.9, axis=0)
    wrap = numpy.abs(samples[0] - samples[-1])
    print("wrap step %s, 99.9%% of steps below %s" % (numpy.round(wrap, 4), numpy.round(typical, 4)))
    if numpy.any(wrap > typical):
        failures.append("the loop point steps by %s" % numpy.round(wrap, 4))
    # Nor may the level jump there: the last and first half second.
    half = rate // 2
    tail = 20 * numpy.log10(numpy.sqrt(numpy.mean(samples[-half:] ** 2)))
    head = 20 * numpy.log10(numpy.sqrt(numpy.mean(samples[:half] ** 2)))
    print("level before / after the loop point: %.1f / %.1f dBFS" % (tail, head))
    if abs(tail - head) > 3.0:
        failures.append("the level jumps %.1f dB at the loop point" % (head - tail))

    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
