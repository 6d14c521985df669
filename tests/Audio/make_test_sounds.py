#!/usr/bin/env python3
"""Makes the audio tests' sounds: sine tones as WAVE files (Python's wave
module) and the same tones as Ogg Vorbis (Debian's oggenc).

Usage: make_test_sounds.py <output folder>
"""
import math
import os
import struct
import subprocess
import sys
import wave

# name, rate, channels, frequency (Hz), seconds, amplitude (of full scale)
TONES = [
    ("tone_mono_22050", 22050, 1, 440.0, 1.0, 0.5),
    ("tone_stereo_44100", 44100, 2, 1000.0, 1.0, 0.5),
    ("tone_mono_11025", 11025, 1, 600.0, 4.0, 0.5),
    ("tone_stereo_44100_long", 44100, 2, 880.0, 5.0, 0.5),
    ("tone_stereo_44100_short", 44100, 2, 660.0, 0.3, 0.5),
]


def write_wave(path, rate, channels, frequency, seconds, amplitude):
    frames = int(rate * seconds)
    peak = amplitude * 32767.0
    data = bytearray()
    for i in range(frames):
        sample = int(round(peak * math.sin(2.0 * math.pi * frequency * i / rate)))
        data += struct.pack("<h", sample) * channels
    with wave.open(path, "wb") as out:
        out.setnchannels(channels)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(bytes(data))


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, rate, channels, frequency, seconds, amplitude in TONES:
        wav = os.path.join(folder, name + ".wav")
        write_wave(wav, rate, channels, frequency, seconds, amplitude)
        subprocess.run(["oggenc", "-Q", "-q", "4", "-o", os.path.join(folder, name + ".ogg"), wav], check=True)


if __name__ == "__main__":
    main()
