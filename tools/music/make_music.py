#!/usr/bin/env python3
"""Makes the player's built-in music, Music01.ogg: a calm, loopable piece for
a night landscape. The score below is written out as data (chords and a
melody per bar); this script turns it into MIDI, renders it with fluidsynth
and a General MIDI sound font, adds reverb and gentle compression with sox,
and encodes it with oggenc.

Seamless loop: the piece is rendered three times in a row and the middle copy
is cut out, so its start already carries the reverb tail and the held notes
of the copy before it, exactly as it does when the player wraps around.

usage: make_music.py OUTPUT.ogg [--work FOLDER]
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import wave

import mido

SOUND_FONT_CANDIDATES = ["/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/default-GM.sf2"]
RATE = 44100
TEMPO_BPM = 60
TICKS = 480  # per beat
BEATS_PER_BAR = 4

NOTE_NAMES = {"C": 0, "C#": 1, "Db": 1, "D": 2, "D#": 3, "Eb": 3, "E": 4, "F": 5, "F#": 6, "Gb": 6,
              "G": 7, "G#": 8, "Ab": 8, "A": 9, "A#": 10, "Bb": 10, "B": 11}


def midi_note(name):
    """'F#4' -> 66 (C4 = 60)."""
    pitch, octave = name[:-1], int(name[-1])
    return 12 * (octave + 1) + NOTE_NAMES[pitch]


# Chords: a bass note and the pad's voicing (played as whole bars).
CHORDS = {
    "Dmaj7": ("D2", ["A3", "C#4", "D4", "F#4"]),
    "Bm7": ("B1", ["A3", "B3", "D4", "F#4"]),
    "Gmaj7": ("G1", ["B3", "D4", "F#4", "G4"]),
    "Asus4": ("A1", ["A3", "D4", "E4", "G4"]),
    "A": ("A1", ["A3", "C#4", "E4", "G4"]),
    "Em7": ("E2", ["G3", "B3", "D4", "E4"]),
    "F#m7": ("F#2", ["A3", "C#4", "E4", "F#4"]),
    "D/F#": ("F#2", ["A3", "D4", "F#4", "A4"]),
}

PROGRESSION_A = ["Dmaj7", "Dmaj7", "Bm7", "Bm7", "Gmaj7", "Gmaj7", "Asus4", "A"]
PROGRESSION_B = ["Em7", "F#m7", "Gmaj7", "D/F#", "Em7", "Gmaj7", "Asus4", "A"]

# Melodies: one line a bar, "note:beats" with "r" for a rest.
MELODY_A = [
    "F#5:2 E5:1 D5:1",
    "A4:3 r:1",
    "B4:1.5 C#5:0.5 D5:2",
    "F#5:4",
    "G5:2 F#5:1 E5:1",
    "D5:3 B4:1",
    "E5:2 D5:1 A4:1",
    "C#5:3 r:1",
]
MELODY_B = [
    "B4:2 D5:1 E5:1",
    "F#5:2 E5:1 C#5:1",
    "D5:2 B4:2",
    "A4:4",
    "G4:1 B4:1 E5:2",
    "F#5:2 D5:1 B4:1",
    "D5:2 E5:2",
    "C#5:3 r:1",
]

# Sections in order: progression, melody, melody instrument (General MIDI
# program, 0-based) or None, strings on or off.
FLUTE, VIBRAPHONE = 73, 11
# The vibraphone sounds softer than the flute at one velocity.
MELODY_VELOCITY = {FLUTE: 60, VIBRAPHONE: 84}
SECTIONS = [
    (PROGRESSION_A, None, None, False),  # the opening: pads and harp only
    (PROGRESSION_A, MELODY_A, FLUTE, False),
    (PROGRESSION_B, MELODY_B, FLUTE, True),
    (PROGRESSION_A, MELODY_A, VIBRAPHONE, True),
    (PROGRESSION_B, MELODY_B, FLUTE, True),
]

# Channels and their General MIDI programs (0-based).
PAD, STRINGS, BASS, MELODY, HARP = 0, 1, 2, 3, 4
PROGRAMS = {PAD: 89, STRINGS: 49, BASS: 42, HARP: 46}
VOLUMES = {PAD: 92, STRINGS: 70, BASS: 78, MELODY: 88, HARP: 70}
REVERB_SEND = 70  # controller 91, the synth's own reverb


def score_events(rng):
    """(tick, channel, note, velocity, duration ticks) for one pass of the piece."""
    events = []
    bar_ticks = BEATS_PER_BAR * TICKS
    bar = 0
    for progression, melody, instrument, strings in SECTIONS:
        for i, chord_name in enumerate(progression):
            start = bar * bar_ticks
            bass, voicing = CHORDS[chord_name]
            # Pads hold the bar and overlap the next a little, so chords blend.
            for note in voicing:
                events.append((start, PAD, midi_note(note), 44 + rng.randint(-3, 3), bar_ticks + TICKS // 4, None))
            events.append((start, BASS, midi_note(bass), 46 + rng.randint(-3, 3), bar_ticks, None))
            if strings:
                for note in voicing[1:3]:
                    events.append((start, STRINGS, midi_note(note) + 12, 38 + rng.randint(-3, 3), bar_ticks, None))
            # A slow broken chord on the harp, one note a beat, rising.
            arpeggio = [midi_note(bass) + 12] + [midi_note(n) for n in voicing[1:]]
            for beat in range(BEATS_PER_BAR):
                jitter = rng.randint(-12, 12)
                events.append((start + beat * TICKS + max(jitter, 0), HARP, arpeggio[beat % len(arpeggio)] + 12,
                               34 + rng.randint(-4, 4), TICKS * 2, None))
            if melody is not None:
                t = start
                for token in melody[i].split():
                    name, beats = token.split(":")
                    length = int(float(beats) * TICKS)
                    if name != "r":
                        events.append((t + rng.randint(0, 10), MELODY, midi_note(name),
                                       MELODY_VELOCITY[instrument] + rng.randint(-5, 5), length - 20, instrument))
                    t += length
            bar += 1
    return events, bar * bar_ticks


def write_midi(path, copies, rng_seed=7):
    """The piece, `copies` times in a row, as a type-0 MIDI file; returns the
    length of one pass in seconds."""
    rng = random.Random(rng_seed)
    one_pass, pass_ticks = score_events(rng)
    timeline = []  # (tick, order, message)
    for channel, program in PROGRAMS.items():
        timeline.append((0, 0, mido.Message("program_change", channel=channel, program=program)))
    for channel, volume in VOLUMES.items():
        timeline.append((0, 0, mido.Message("control_change", channel=channel, control=7, value=volume)))
        timeline.append((0, 0, mido.Message("control_change", channel=channel, control=91, value=REVERB_SEND)))
    current_instrument = None
    for copy in range(copies):
        offset = copy * pass_ticks
        for tick, channel, note, velocity, duration, instrument in one_pass:
            if instrument is not None and instrument != current_instrument:
                # Program changes sit just before the note they belong to.
                timeline.append((offset + tick, 0, mido.Message("program_change", channel=channel,
                                                                 program=instrument)))
                current_instrument = instrument
            timeline.append((offset + tick, 2, mido.Message("note_on", channel=channel, note=note,
                                                             velocity=max(1, min(127, velocity)))))
            timeline.append((offset + tick + duration, 1, mido.Message("note_off", channel=channel, note=note,
                                                                        velocity=0)))
    # Room for the last reverb tail.
    end_tick = copies * pass_ticks + 8 * TICKS
    timeline.sort(key=lambda e: (e[0], e[1]))
    track = mido.MidiTrack()
    track.append(mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(TEMPO_BPM), time=0))
    last = 0
    for tick, _, message in timeline:
        track.append(message.copy(time=tick - last))
        last = tick
    track.append(mido.MetaMessage("end_of_track", time=end_tick - last))
    midi = mido.MidiFile(type=0, ticks_per_beat=TICKS)
    midi.tracks.append(track)
    midi.save(path)
    return pass_ticks / TICKS * 60.0 / TEMPO_BPM


def run(command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("output")
    parser.add_argument("--work", default=None)
    args = parser.parse_args()
    work = args.work or os.path.join(os.path.dirname(os.path.abspath(args.output)), "music-work")
    os.makedirs(work, exist_ok=True)
    sound_font = next((p for p in SOUND_FONT_CANDIDATES if os.path.exists(p)), None)
    if sound_font is None:
        sys.exit("make_music.py: no General MIDI sound font (install fluid-soundfont-gm)")
    for tool in ("fluidsynth", "sox", "oggenc"):
        if shutil.which(tool) is None:
            sys.exit("make_music.py: %s is missing" % tool)

    midi_path = os.path.join(work, "Music01.mid")
    seconds = write_midi(midi_path, copies=3)
    pass_samples = int(round(seconds * RATE))

    rendered = os.path.join(work, "rendered.wav")
    run(["fluidsynth", "-ni", "-q", "-g", "0.5", "-r", str(RATE), "-F", rendered, sound_font, midi_path])
    # Reverb and a gentle compressor over the whole render, so their state is
    # continuous across the cut; then the middle pass, normalised to -3 dBFS.
    mixed = os.path.join(work, "mixed.wav")
    run(["sox", rendered, "-b", "16", mixed,
         "compand", "0.3,1.5", "6:-60,-50,-30,-24,-10,-12", "-4", "-40", "0.3",
         "reverb", "45", "50", "90", "100", "15",
         "trim", "%ds" % pass_samples, "%ds" % pass_samples,
         "gain", "-n", "-3"])
    with wave.open(mixed, "rb") as w:
        if w.getnframes() != pass_samples:
            sys.exit("make_music.py: cut %d samples, wanted %d" % (w.getnframes(), pass_samples))
    run(["oggenc", "-Q", "-q", "4", "-o", args.output, mixed])


if __name__ == "__main__":
    main()
