#!/usr/bin/python3
"""Composes the show's track and writes it as a standard MIDI file.

    /usr/bin/python3 resources/music/compose.py OUT.mid

The score is in C major, straight eighths. One eighth is a "pulse" (about
0.3228 s) and a bar is eight pulses; pulses are counted from the start of the
track, so bar n begins at pulse 8 n. The events the pictures are timed to
(beats, leaps, drum hits, piano keys) are read from the show's timeline,
show/timeline.h, the tables the scenes draw from (timeline.py reads them): every
one of them is also a point of the tempo map, so the music around an event
lines up with it exactly and the event itself is written at its listed time.

Every note is placed at an exact time in seconds; the file runs at one tempo
with 0.1 ms ticks, so nothing moves by more than 0.05 ms.
"""
import bisect
import itertools
import sys

import mido

import timeline

# ---------------------------------------------------------------------------
# Events the pictures show, read from the show's own timeline (timeline.py):
# seconds of music time, or of a scene's time where it says so.

TIMELINE = timeline.read()

# Backbeats of the opening: beats 2 and 4 of bars 0 to 11.
BEAT_TIMES_S = TIMELINE.beats
FIRST_BEAT_PULSE = 2

# Cheese, leaping mice and eyes: (seconds, the pulse it falls on), in bars 35-37;
# each is the start of its window in the timeline.
EYES_SCENE_START_S = TIMELINE.scene_start("kEyesScene")
EYES_SCENE_EVENTS = {
    event: (round(EYES_SCENE_START_S + TIMELINE.eyes[window][0], 6), pulse)
    for event, window, pulse in [
        ("cheese_in", "kCheeseFadesIn", 283), ("leap_right", "kMouseLeapsRight", 286),
        ("cheese_out", "kCheeseFadesOut", 290), ("eyes_swing", "kPupilsSwing", 295),
        ("cheese_in_again", "kCheeseFadesInAgain", 299), ("leap_left", "kMouseLeapsLeft", 302)]
}

# The drum kit: every hit, by instrument, in seconds from the start of its scene.
DRUM_SCENE_START_S, DRUM_SCENE_END_S = TIMELINE.scene_start("kDrumsScene"), TIMELINE.scene_end("kDrumsScene")
DRUM_SCENE_PULSE = 480
CYMBAL_HITS_S, SMALL_DRUM_HITS_S, MIDDLE_DRUM_HITS_S, LARGE_DRUM_HITS_S = (
    [start for start, _ in TIMELINE.drums[table]]
    for table in ["CymbalHits", "SmallDrumHits", "MiddleDrumHits", "LargeDrumHits"])
# The cymbal crashes on the downbeats and at the end of the closing fill, and rides between.
CRASHED_CYMBAL_HITS_S = {0.00, 2.59, 5.17, 7.76, 9.21}
assert CRASHED_CYMBAL_HITS_S <= set(CYMBAL_HITS_S), "a crash is not one of the cymbal's hits"

# The piano: (seconds from the start of its scene, pitches); each sounds until
# the next. The white keys 0 to 13 are C4 to B5; the lone black key, between
# F5 and G5, is F#5.
PIANO_SCENE_START_S, PIANO_SCENE_END_S = TIMELINE.scene_start("kPianoScene"), TIMELINE.scene_end("kPianoScene")
PIANO_SCENE_PULSE = 576
WHITE_KEY_PITCHES = ["C4", "D4", "E4", "F4", "G4", "A4", "B4", "C5", "D5", "E5", "F5", "G5", "A5", "B5"]
BLACK_KEY_PITCH = "F#5"
PIANO_NOTES = [(start, [WHITE_KEY_PITCHES[key] for key in keys] + ([BLACK_KEY_PITCH] if black else []))
               for start, keys, black in TIMELINE.melody]

TRACK_END_S = 263.35
# Pulse length where no event fixes it (after the piano), and the one the event
# lists are written in (used only to find the pulse of each listed time).
PULSE_S = 0.3228
EVENT_LIST_PULSE_S = 0.3232

# ---------------------------------------------------------------------------
# Tempo map: pulse -> seconds, straight lines between the events' pulses.


def pulse_of(scene_seconds, step=0.5):
    """Pulse (a multiple of `step`) nearest a time listed in a scene's own seconds."""
    pulse = round(scene_seconds / EVENT_LIST_PULSE_S / step) * step
    assert abs(pulse * EVENT_LIST_PULSE_S - scene_seconds) < 0.012, scene_seconds
    return pulse


def drum_scene_hits():
    """(scene seconds, instrument) of every hit of the drum kit, in time order."""
    hits = [(t, "cymbal") for t in CYMBAL_HITS_S] + [(t, "small") for t in SMALL_DRUM_HITS_S]
    hits += [(t, "middle") for t in MIDDLE_DRUM_HITS_S] + [(t, "large") for t in LARGE_DRUM_HITS_S]
    return sorted(hits)


def tempo_anchors():
    """(pulse, seconds) of every listed event, in order."""
    anchors = {}

    def pin(pulse, seconds):
        assert anchors.get(pulse, seconds) == seconds, (pulse, seconds)
        anchors[pulse] = seconds

    for i, t in enumerate(BEAT_TIMES_S):
        pin(FIRST_BEAT_PULSE + 4 * i, t)
    for t, pulse in EYES_SCENE_EVENTS.values():
        pin(pulse, t)
    for t, _ in drum_scene_hits():
        pin(DRUM_SCENE_PULSE + pulse_of(t), round(DRUM_SCENE_START_S + t, 6))
    for t, _ in PIANO_NOTES:
        pin(PIANO_SCENE_PULSE + pulse_of(t, 1), round(PIANO_SCENE_START_S + t, 6))
    points = sorted(anchors.items())
    for (p0, t0), (p1, t1) in zip(points, points[1:]):
        assert 0.28 < (t1 - t0) / (p1 - p0) < 0.37, (p0, p1)
    return points


ANCHORS = tempo_anchors()
ANCHOR_PULSES = [p for p, _ in ANCHORS]


def seconds(pulse):
    """Music time of a pulse (fractions allowed)."""
    if pulse <= ANCHOR_PULSES[0]:
        (p0, t0), (p1, t1) = ANCHORS[0], ANCHORS[1]
        return t0 + (pulse - p0) * (t1 - t0) / (p1 - p0)
    if pulse >= ANCHOR_PULSES[-1]:
        p0, t0 = ANCHORS[-1]
        return t0 + (pulse - p0) * PULSE_S
    i = bisect.bisect_right(ANCHOR_PULSES, pulse)
    (p0, t0), (p1, t1) = ANCHORS[i - 1], ANCHORS[i]
    return t0 + (pulse - p0) * (t1 - t0) / (p1 - p0)


def bar(n, pulse=0):
    """Pulse number of a position in bar n."""
    return 8 * n + pulse


# ---------------------------------------------------------------------------
# Pitches and chords.

PITCH_CLASSES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def midi(name):
    """MIDI number of a note name such as C4 (60), F#5 or Bb3."""
    pc = PITCH_CLASSES[name[0]]
    i = 1
    while name[i] in "#b":
        pc += 1 if name[i] == "#" else -1
        i += 1
    return 12 * (int(name[i:]) + 1) + pc


CHORD_INTERVALS = {
    "": (0, 4, 7), "m": (0, 3, 7), "7": (0, 4, 7, 10), "m7": (0, 3, 7, 10),
    "maj7": (0, 4, 7, 11), "sus4": (0, 5, 7), "7sus4": (0, 5, 7, 10), "6": (0, 4, 7, 9),
    "m6": (0, 3, 7, 9), "7no3": (0, 7, 10),
}


class Chord:
    def __init__(self, symbol):
        name, _, bass = symbol.partition("/")
        root_len = 2 if len(name) > 1 and name[1] in "#b" else 1
        self.symbol = symbol
        self.root = midi(name[:root_len] + "0") % 12
        self.intervals = CHORD_INTERVALS[name[root_len:]]
        self.bass = midi(bass + "0") % 12 if bass else self.root

    def pitch_classes(self):
        return [(self.root + i) % 12 for i in self.intervals]

    def tones(self, low, count):
        """`count` chord tones upwards from the first at or above `low`."""
        pcs = set(self.pitch_classes())
        out, p = [], low
        while len(out) < count:
            if p % 12 in pcs:
                out.append(p)
            p += 1
        return out


def progression(first_bar, text):
    """Chords by bar, e.g. "C | Am | Dm7 G7 | C:4 Ab:2 Bb:2": chords without a
    length share their bar equally."""
    spans = []
    for i, cell in enumerate(text.split("|")):
        symbols = cell.split()
        start = bar(first_bar + i)
        for symbol in symbols:
            name, _, length = symbol.partition(":")
            length = float(length) if length else 8 / len(symbols)
            spans.append((start, start + length, Chord(name)))
            start += length
        assert start == bar(first_bar + i + 1), cell
    return spans


def chord_at(spans, pulse):
    for start, end, chord in spans:
        if start <= pulse < end:
            return chord
    raise ValueError(f"no chord at pulse {pulse}")


def voicing(chord, low, high, previous=None):
    """Chord tones between low and high, one per pitch class, close to `previous`."""
    choices = [[p for p in range(low, high + 1) if p % 12 == pc] for pc in chord.pitch_classes()]
    best, best_cost = None, None
    for combo in itertools.product(*choices):
        notes = sorted(combo)
        if notes[-1] - notes[0] > 12:
            continue
        if previous:
            cost = sum(min(abs(n - q) for q in previous) for n in notes)
        else:
            cost = abs(sum(notes) / len(notes) - (low + high) / 2)
        if best_cost is None or cost < best_cost:
            best, best_cost = notes, cost
    assert best, (chord.symbol, low, high)
    return best


# ---------------------------------------------------------------------------
# Instruments: (MIDI channel, General MIDI program, volume, pan, reverb send).
# Voices that share a channel never play at the same time.

DRUM_CHANNEL = 9
VOICES = {
    "piano": (0, 0, 127, 64, 40),
    "strings": (1, 48, 84, 58, 60),
    "bass": (2, 33, 104, 64, 20),
    "upright": (2, 32, 110, 64, 30),
    "tuba": (2, 58, 112, 64, 30),
    "bass_dry": (2, 33, 110, 64, 0),
    "flute": (3, 73, 118, 70, 50),
    "epiano": (4, 4, 76, 40, 40),
    "pizz": (5, 45, 104, 80, 40),
    "glock": (6, 9, 92, 90, 50),
    "xylo": (7, 13, 104, 50, 40),
    "xylo_left": (7, 13, 112, 0, 0),
    "harp": (8, 46, 96, 40, 60),
    "trumpet": (10, 56, 96, 60, 40),
    "brass": (11, 61, 80, 76, 40),
    "brass_right": (11, 61, 118, 127, 0),
    "bassoon": (12, 70, 112, 54, 40),
    "clarinet": (12, 71, 110, 54, 40),
    "celesta": (13, 8, 96, 84, 60),
    "musicbox": (13, 10, 122, 64, 70),
    "warmpad": (14, 89, 78, 64, 70),
    "harmonica": (14, 22, 112, 64, 40),
    "oboe": (14, 68, 104, 70, 50),
    "vibes": (15, 11, 116, 40, 70),
    "banjo": (15, 105, 100, 86, 30),
}
DRUMS = {
    "kick": 36, "stick": 37, "snare": 38, "clap": 39, "floor_tom": 43, "hat": 42,
    "low_tom": 45, "open_hat": 46, "low_mid_tom": 47, "hi_mid_tom": 48, "crash": 49,
    "high_tom": 50, "ride": 51, "crash2": 57, "wood_hi": 76, "wood_lo": 77, "shaker": 82,
}
# The drum kit of the picture: instrument -> General MIDI drum sound.
KIT_SOUNDS = {"small": "high_tom", "middle": "low_mid_tom", "large": "kick"}


class Score:
    def __init__(self):
        self.notes = []  # (start s, end s, voice, pitch, velocity)
        self.controls = []  # (time s, voice, controller, value)

    def note_s(self, voice, pitch, start_s, end_s, velocity):
        assert end_s > start_s and 1 <= velocity <= 127 and 0 <= pitch <= 127, (voice, pitch)
        self.notes.append((start_s, end_s, voice, pitch, velocity))

    def note(self, voice, pitch, start, length, velocity):
        """A note from pulse `start` lasting `length` pulses."""
        self.note_s(voice, pitch, seconds(start), seconds(start + length), velocity)

    def drum(self, name, start, velocity, length=0.6):
        self.note("drums", DRUMS[name], start, length, velocity)

    def expression(self, voice, start, end, level_at):
        """Expression (controller 11) from pulse start to end, level_at(pulse) in 0..127."""
        p = start
        while p < end:
            self.controls.append((seconds(p), voice, 11, int(round(level_at(p)))))
            p += 0.25
        self.controls.append((seconds(end), voice, 11, 127))


# ---------------------------------------------------------------------------
# Parts written from a progression.


def melody(score, voice, start, text, velocity, transpose=0):
    """Notes written as NAME:PULSES (r for a rest, D5+E5 for two at once); each
    bar between | signs must last eight pulses."""
    p = start
    for cell in text.split("|"):
        bar_start = p
        for token in cell.split():
            name, length = token.split(":")
            length = float(length)
            if name != "r":
                for n in name.split("+"):
                    score.note(voice, midi(n) + transpose, p, length * 0.96, velocity)
            p += length
        assert p - bar_start == 8, f"bar of {p - bar_start} pulses in: {cell}"
    return p


def pad(score, voice, spans, velocity, low, high):
    """Each chord held for its span, voiced between low and high."""
    previous = None
    for start, end, chord in spans:
        notes = voicing(chord, low, high, previous)
        for n in notes:
            score.note(voice, n, start, end - start, velocity)
        previous = notes


def bass_root(chord, low):
    """The chord's bass note at or above `low`, within an octave."""
    return low + (chord.bass - low) % 12


# Bass rhythms: (pulse in the chord, degree, length); R root, 5 fifth, 8 octave.
BASS_STYLES = {
    "bounce": {8: [(0, "R", 1.8), (3, "R", 0.9), (4, "5", 1.8), (6, "8", 0.9), (7, "5", 0.9)],
               4: [(0, "R", 1.8), (2, "5", 0.9), (3, "R", 0.9)], 2: [(0, "R", 0.9), (1, "R", 0.9)]},
    "halves": {8: [(0, "R", 3.8), (4, "5", 3.8)], 4: [(0, "R", 3.8)]},
    "oompah": {8: [(0, "R", 1.5), (4, "5", 1.5)], 4: [(0, "R", 1.5)]},
    "walk": {8: [(0, "R", 0.8), (2, "5", 0.8), (4, "8", 0.8), (6, "5", 0.8)],
             4: [(0, "R", 0.8), (2, "5", 0.8)]},
    "pump": {8: [(i, "R" if i % 2 == 0 else "8", 0.35) for i in range(8)],
             4: [(i, "R" if i % 2 == 0 else "8", 0.35) for i in range(4)]},
}


def bass_line(score, voice, spans, style, velocity, low=33):
    for start, end, chord in spans:
        root = bass_root(chord, low)
        fifth = root + (chord.root + 7 - root) % 12  # the chord's fifth, also over another bass note
        if fifth > low + 14:
            fifth -= 12
        degrees = {"R": root, "5": fifth, "8": root + 12}
        rhythm = [(0, "R", end - start - 0.2)] if style == "whole" else BASS_STYLES[style][int(end - start)]
        for offset, degree, length in rhythm:
            accent = 8 if offset == 0 else 0
            score.note(voice, degrees[degree], start + offset, length, velocity + accent)


def comp(score, voice, spans, hits, velocity, low, high, length=0.6):
    """Chords struck at the given pulses of every bar (the chord sounding then)."""
    previous = None
    first, last = spans[0][0], spans[-1][1]
    for b in range(int(first) // 8, int(last) // 8):
        for h in hits:
            p = bar(b, h)
            if first <= p < last:
                notes = voicing(chord_at(spans, p), low, high, previous)
                for n in notes:
                    score.note(voice, n, p, length, velocity)
                previous = notes


def arpeggio(score, voice, spans, shape, velocity, low, ring=2.0, step=1.0):
    """Broken chords: shape indexes the chord's tones upward from `low`, one per
    step; each rings for `ring` pulses but not into the next chord."""
    for start, end, chord in spans:
        tones = chord.tones(low, max(shape) + 1)
        p, i = start, 0
        while p < end - 1e-9:
            score.note(voice, tones[shape[i % len(shape)]], p, min(ring, end - p),
                       velocity - (0 if i % 4 == 0 else 10))
            p += step
            i += 1


def drum_bars(score, first_bar, last_bar, pattern):
    """pattern: drum name -> [(pulse in bar, velocity)], repeated in each bar."""
    for b in range(first_bar, last_bar + 1):
        for name, hits in pattern.items():
            for p, v in hits:
                score.drum(name, bar(b, p), v)


EIGHTH_HATS = [(i, 58 if i % 2 == 0 else 40) for i in range(8)]
POP_BEAT = {"kick": [(0, 100), (3, 70), (4, 96)], "snare": [(2, 92), (6, 92)], "hat": EIGHTH_HATS}
LIGHT_BEAT = {"kick": [(0, 80), (4, 74)], "stick": [(2, 70), (6, 70)],
              "hat": [(i, 44 if i % 2 == 0 else 30) for i in range(8)]}
TIPTOE_BEAT = {"stick": [(2, 58), (6, 58)], "hat": [(1, 36), (3, 32), (5, 36), (7, 32)]}


def snare_fill(score, start, velocity=70):
    """A half-bar of sixteenths on the snare, rising."""
    for i in range(8):
        score.drum("snare", start + i * 0.5, velocity + 6 * i, 0.4)


def tom_fill(score, start, velocity=84):
    """Four eighths down the toms, growing louder."""
    for i, name in enumerate(["high_tom", "hi_mid_tom", "low_mid_tom", "floor_tom"]):
        score.drum(name, start + i, velocity + 6 * i)


# ---------------------------------------------------------------------------
# The tunes.

# Main theme, eight bars over this progression.
THEME_CHORDS = "C | Am | Dm7 | G7 | C | A7 | Dm7 G7 | C"
THEME = ("C5:1 E5:1 G5:2 E5:1 G5:1 C6:2 | B5:1 A5:1 E5:2 A5:3 r:1 | "
         "D5:1 F5:1 A5:2 F5:1 A5:1 D6:2 | B5:1 A5:1 G5:2 F5:2 D5:2 | "
         "C5:1 E5:1 G5:2 E5:1 G5:1 C6:2 | C#6:1 D6:1 E6:2 C#6:2 A5:2 | "
         "D6:2 C6:1 A5:1 B5:2 G5:1 F5:1 | E5:3 D5:1 C5:4")
THEME_ENDING_CHORDS = "C | Am | Dm7 | G7 | C | A7 | Dm7 G7 | C:4 Ab:2 Bb:2"
THEME_ENDING = THEME.rsplit("|", 1)[0] + "| E5:3 D5:1 C5:2 D5:2"

SNEAK = ("A3:1 B3:1 C4:1 r:1 E4:1 r:1 A3:1 r:1 | D4:1 E4:1 F4:1 r:1 A4:1 r:1 F4:1 r:1 | "
         "A4:1 G#4:1 E4:1 r:1 D4:1 r:1 B3:1 r:1 | C4:1 B3:1 A3:2 E3:2 G#3:2")
WATCHING = ("E4:1 r:1 A4:1 r:1 C5:1 B4:1 A4:2 | F4:1 r:1 A4:1 r:1 D5:1 C5:1 A4:2 | "
            "B4:1 r:1 D5:1 r:1 F5:1 E5:1 D5:2")
DONKEY = ("G4:2 C5:1 D5:1 E5:2 C5:2 | F5:2 A5:1 G5:1 F5:2 C5:2 | "
          "D5:1 E5:1 F5:2 D5:1 B4:1 G4:2 | E5:2 D5:1 B4:1 C5:4")
BOAT = ("A5:3 G5:1 F5:2 C5:2 | E5:3 F5:1 G5:4 | F5:3 E5:1 D5:2 A4:2 | C5:3 D5:1 E5:4 | "
        "F5:3 D5:1 Bb4:2 D5:2 | C5:3 A4:1 F5:2 A5:2 | G5:2 C6:4 D6:2 | B5:4 r:4")
LULLABY = ("E5:2 G5:2 E5:2 C5:2 | D5:2 G5:2 D5:2 B4:2 | C5:2 E5:2 A5:3 G5:1 | G5:4 E5:4 | "
           "F5:2 A5:2 C6:2 A5:2 | G5:2 E5:2 C5:4 | D5:2 F5:2 A5:2 C6:2 | B5:4 G5:2 F5:2 | "
           "E5:2 G5:2 C6:4 | A5:2 F5:2 C5:2 F5:2 | G5:2 C6:2 B5:2 G5:2 | C6:6 r:2")
CREDITS_RIFF = ("G4:1 C5:1 E5:1 G5:2 E5:1 G5:2 | A5:2 G5:1 E5:1 C5:2 E5:2 | "
                "F5:1 A5:1 C6:2 A5:1 F5:1 A5:2 | G5:2 F5:1 D5:1 B4:2 G4:2")


# ---------------------------------------------------------------------------
# Sections, one per scene.


def opening(s):
    """Bars 0-11: a pad, a celesta figure and a clap on every backbeat, the band
    joining bar by bar; the theme's first half from bar 8."""
    chords = progression(0, "C | Am | F | G | C | Am | F | G | C | Am | Dm7 | G7")
    s.expression("strings", bar(0), bar(2), lambda p: 60 + 60 * p / 16)
    pad(s, "strings", chords, 70, 52, 67)
    arpeggio(s, "celesta", chords[:8], [0, 1, 2, 3, 4, 3, 2, 1], 70, 72, ring=1.5)
    bass_line(s, "bass", chords[4:8], "halves", 80)
    bass_line(s, "bass", chords[8:], "bounce", 86)
    comp(s, "epiano", chords[8:], [1, 3, 5, 7], 52, 57, 70, 0.5)
    melody(s, "flute", bar(8), "|".join(THEME.split("|")[:4]), 100)
    for i in range(len(BEAT_TIMES_S)):
        s.drum("clap", FIRST_BEAT_PULSE + 4 * i, 100 if i < 16 else 116)
        s.drum("stick" if i < 8 else "snare", FIRST_BEAT_PULSE + 4 * i, 84 if i < 8 else 100)
    drum_bars(s, 2, 3, {"shaker": [(i, 40 if i % 2 else 52) for i in range(8)]})
    drum_bars(s, 4, 10, {"kick": [(0, 92), (4, 86), (5, 60)], "hat": EIGHTH_HATS})
    s.drum("crash", bar(8), 96, 4)
    s.drum("kick", bar(11), 96)
    s.drum("hat", bar(11, 1), 50)
    tom_fill(s, bar(11, 4))


def head(s):
    """Bars 12-15: every pulse a short, loud hit on the right and silence after it."""
    chords = progression(12, "C | Am | F | G7")
    comp(s, "brass_right", chords, range(8), 112, 55, 67, 0.3)
    bass_line(s, "bass_dry", chords, "pump", 96)
    for start, end, chord in chords:
        tones = chord.tones(midi("E5"), 4)
        for i, p in enumerate(range(int(start), int(end))):
            s.note("xylo_left", tones[[0, 1, 2, 3, 2, 1, 2, 3][i]], p, 0.4, 96)
    drum_bars(s, 12, 15, {"kick": [(0, 120), (2, 104), (4, 116), (6, 104)], "clap": [(2, 96), (6, 96)]})
    s.note("flute", midi("G4"), bar(15, 7), 0.9, 96)  # pickup into the theme


def village(s):
    """Bars 16-23: the theme with the whole band."""
    chords = progression(16, THEME_CHORDS)
    pad(s, "strings", chords, 62, 52, 67)
    bass_line(s, "bass", chords, "bounce", 92)
    comp(s, "epiano", chords, [1, 3, 5, 7], 60, 57, 70, 0.5)
    melody(s, "flute", bar(16), THEME, 108)
    melody(s, "clarinet", bar(16), THEME, 70, transpose=-12)
    drum_bars(s, 16, 22, POP_BEAT)
    drum_bars(s, 23, 23, {"kick": [(0, 100), (4, 90)], "snare": [(2, 90)], "hat": EIGHTH_HATS[:6]})
    snare_fill(s, bar(23, 6) - 2)
    s.drum("crash", bar(16), 100, 4)


def space(s):
    """Bars 24-27: a warm pad, the celesta running up and down, long vibraphone notes."""
    chords = progression(24, "Fmaj7 | Em7 | Dm7 | G7sus4 G7")
    pad(s, "warmpad", chords, 80, 53, 67)
    pad(s, "strings", chords, 44, 48, 62)
    arpeggio(s, "celesta", chords, [0, 1, 2, 3, 4, 5, 4, 3, 2, 1, 2, 3, 4, 3, 2, 1], 66, 65, ring=1.2)
    bass_line(s, "upright", chords, "halves", 74)
    melody(s, "vibes", bar(24), "C6:4 A5:4 | B5:4 G5:4 | A5:4 F5:4 | G5:2 C6:2 B5:4", 92)
    drum_bars(s, 24, 27, {"ride": [(0, 52), (2, 38), (4, 46), (6, 38)]})


def room(s):
    """Bars 28-31: tiptoeing, bassoon and pizzicato."""
    chords = progression(28, "Am | Dm | E7 | Am E7")
    s.note("bassoon", midi("G3"), bar(27, 7), 0.9, 80)
    melody(s, "bassoon", bar(28), SNEAK, 96)
    for start, end, chord in chords:
        low = chord.tones(midi("A3"), 3)
        for i, p in enumerate(range(int(start), int(end))):
            pitch = bass_root(chord, 45) if i % 2 == 0 else low[(i // 2) % 3]
            s.note("pizz", pitch, p, 0.5, 84 if i % 2 == 0 else 66)
    pad(s, "strings", chords, 40, 52, 64)
    drum_bars(s, 28, 31, TIPTOE_BEAT)


def eyes(s):
    """Bars 32-47: the watching tune, then the cheese, the leaps and the eyes as
    sounds of their own over a quiet band, then the theme on the oboe."""
    chords = progression(32, "Am | Dm | G7 | C | C F | G7")
    melody(s, "clarinet", bar(32), WATCHING, 90)
    pad(s, "strings", chords, 48, 52, 64)
    for start, end, chord in chords:
        p = start
        while p < end:
            pitch = bass_root(chord, 45) if (p - start) % 4 == 0 else chord.tones(midi("G3"), 3)[int(p) % 3]
            s.note("pizz", pitch, p, 0.5, 78 if (p - start) % 4 == 0 else 60)
            p += 2
    bass_line(s, "upright", chords, "halves", 78)
    drum_bars(s, 32, 34, TIPTOE_BEAT)
    drum_bars(s, 35, 38, {"hat": [(1, 30), (3, 26), (5, 30), (7, 26)]})

    def run(voice, event, names, velocity):
        # Sixteenths from the event on, the first accented, the last held.
        pulse = EYES_SCENE_EVENTS[event][1]
        for i, n in enumerate(names):
            length = 1.5 if i == len(names) - 1 else 0.5
            s.note(voice, midi(n), pulse + i * 0.5, length, velocity + (16 if i == 0 else 0))

    # Sparkles for the cheese; a run up to the right and one down to the left for the leaps.
    run("glock", "cheese_in", ["C6", "E6", "G6", "C7"], 90)
    run("xylo", "leap_right", ["C5", "D5", "E5", "G5", "A5", "C6", "D6", "E6"], 92)
    run("glock", "cheese_out", ["G6", "E6", "C6", "G5"], 84)
    run("glock", "cheese_in_again", ["D6", "F6", "G6", "B6"], 90)
    run("xylo", "leap_left", ["G6", "F6", "D6", "B5", "G5", "E5", "D5", "C5"], 92)
    # The eyes swing: tick-tock from one side to the other.
    swing = EYES_SCENE_EVENTS["eyes_swing"][1]
    for i, name in enumerate(["wood_hi", "wood_lo", "wood_hi", "wood_lo"]):
        s.drum(name, swing + i, 110 - 10 * i)
    for i, n in enumerate(["F3", "G3", "B3", "D4"]):
        s.note("bassoon", midi(n), swing + i, 0.9 if i < 3 else 2.5, 84 - 4 * i)

    theme = progression(38, "C | " + THEME_CHORDS + " | F G7")
    pad(s, "strings", theme, 52, 52, 67)
    bass_line(s, "upright", theme, "walk", 84)
    comp(s, "epiano", theme[1:], [1, 3, 5, 7], 48, 57, 70, 0.4)
    melody(s, "oboe", bar(39), THEME, 96)
    drum_bars(s, 39, 46, LIGHT_BEAT)
    drum_bars(s, 47, 47, {"kick": [(0, 80)], "stick": [(2, 70)]})
    tom_fill(s, bar(47, 4), 70)


def well(s):
    """Bars 48-51: the donkey plods, woodblocks for hooves, harmonica and banjo."""
    chords = progression(48, "C | F | G7 | C")
    melody(s, "harmonica", bar(48), DONKEY, 96)
    bass_line(s, "tuba", chords, "oompah", 90, low=36)
    comp(s, "banjo", chords, [2, 6], 78, 60, 72, 0.8)
    arpeggio(s, "banjo", chords, [0, 2, 1, 2], 58, 67, ring=0.9, step=1)
    drum_bars(s, 48, 51, {"wood_hi": [(0, 74), (4, 70)], "wood_lo": [(2, 68), (6, 64)]})
    s.note("flute", midi("C5"), bar(51, 7), 0.9, 80)


def boat(s):
    """Bars 52-59: harp waves, strings swelling with them, the flute's song; a tom
    roll leads into the drum kit."""
    chords = progression(52, "F | C/E | Dm7 | Am7 | Bb | F/A | G7sus4 | G7")
    melody(s, "flute", bar(52), BOAT, 104)
    arpeggio(s, "harp", chords, [0, 1, 2, 3, 4, 3, 2, 1], 80, 53, ring=3)
    pad(s, "strings", chords, 66, 52, 67)
    s.expression("strings", bar(52), bar(60),
                 lambda p: 80 + 40 * abs(((p - bar(52)) % 16) / 8 - 1))
    bass_line(s, "upright", chords, "halves", 80)
    for i in range(8):  # sixteenth toms over the last half-bar, low to high
        s.drum(["floor_tom", "low_tom", "low_mid_tom", "hi_mid_tom"][i // 2], bar(59, 4) + i * 0.5, 70 + 5 * i, 0.4)


def drum_kit(s):
    """Bars 60-63: the listed hits of the drum kit, a bass riff and brass stabs."""
    for t, instrument in drum_scene_hits():
        if instrument == "cymbal":
            name, velocity = ("crash", 116) if t in CRASHED_CYMBAL_HITS_S else ("ride", 112)
        else:
            name, velocity = KIT_SOUNDS[instrument], 124
        start = DRUM_SCENE_START_S + t
        s.note_s("drums", DRUMS[name], start, start + 0.25, velocity)
    chords = progression(60, "C | F | C | G7")
    riff = [(0, "R", 0.8), (1, "8", 0.8), (4, "5", 0.8), (5.5, "8", 0.4), (6, "R", 0.8), (7, "5", 0.8)]
    for start, _, chord in chords:
        root = bass_root(chord, 36)
        degrees = {"R": root, "5": root + 7, "8": root + 12}
        for offset, degree, length in riff:
            s.note("bass_dry", degrees[degree], start + offset, length, 104)
    comp(s, "brass", chords, [0, 3.5], 96, 55, 67, 0.8)


def picture(s):
    """Bars 64-71: the theme at full strength, trumpet and flute. The band stops
    a quarter before the piano comes in."""
    chords = progression(64, THEME_CHORDS)
    start, end, last_chord = chords[-1]
    held = chords[:-1] + [(start, end - 2, last_chord)]
    tune = THEME.rsplit("|", 1)[0] + "| E5:3 D5:1 C5:2 r:2"
    pad(s, "strings", held, 78, 55, 72)
    comp(s, "brass", held, [0, 3, 6], 70, 53, 65, 1.5)
    bass_line(s, "bass", chords[:-1], "bounce", 98)
    s.note("bass", midi("C2"), start, 3.8, 100)
    s.note("bass", midi("C2"), start + 4, 1.8, 96)
    comp(s, "epiano", held, [1, 3, 5, 7], 58, 57, 70, 0.5)
    melody(s, "flute", bar(64), tune, 112)
    melody(s, "trumpet", bar(64), tune, 96, transpose=-12)
    drum_bars(s, 64, 70, POP_BEAT)
    drum_bars(s, 71, 71, {"kick": [(0, 100)], "snare": [(2, 80)], "hat": EIGHTH_HATS[:4]})
    s.drum("crash", bar(64), 104, 4)
    s.drum("crash", bar(68), 96, 4)


def piano_keys(s):
    """Bars 72-75: the listed piano melody over quiet strings and a plucked bass.
    Under the first note the strings leave out the third: the tune plays F, then
    F#. The strings hold G with C while the tune does, and turn to B with it."""
    for i, (t, names) in enumerate(PIANO_NOTES):
        end = PIANO_NOTES[i + 1][0] if i + 1 < len(PIANO_NOTES) else PIANO_SCENE_END_S - PIANO_SCENE_START_S
        for n in names:
            s.note_s("piano", midi(n), PIANO_SCENE_START_S + t, PIANO_SCENE_START_S + end, 112)
    chords = progression(72, "D7no3 | Gsus4:3 G:2 C:3 | Am Dm7 | G C")
    pad(s, "strings", chords, 46, 50, 64)
    bass_line(s, "upright", chords, "whole", 66, low=38)


def bed(s):
    """Bars 76-87: a lullaby on the music box over harp and soft strings."""
    chords = progression(76, "C | G/B | Am | Em | F | C/E | Dm7 | G7 | C | F | G7sus4 G7 | C")
    melody(s, "musicbox", bar(76), LULLABY, 96)
    arpeggio(s, "harp", chords, [0, 1, 2, 1], 62, 55, ring=4, step=2)
    pad(s, "strings", chords, 46, 50, 64)
    bass_line(s, "upright", chords, "halves", 62, low=36)
    melody(s, "flute", bar(84), "r:8 | r:4 F5:2 A5:2 | G5:4 F5:4 | E5:6 r:2", 66, transpose=-12)


def credits(s):
    """Bars 88-91: up-tempo again with a trumpet riff."""
    chords = progression(88, "C | Am | F | G7")
    s.drum("snare", bar(87, 7), 90)
    melody(s, "trumpet", bar(88), CREDITS_RIFF, 100)
    pad(s, "strings", chords, 60, 52, 67)
    bass_line(s, "bass", chords, "bounce", 94)
    comp(s, "epiano", chords, [1, 3, 5, 7], 60, 57, 70, 0.5)
    drum_bars(s, 88, 91, POP_BEAT)
    s.drum("crash", bar(88), 100, 4)
    snare_fill(s, bar(91, 4), 66)


def finale(s):
    """Bars 92-100: the theme once more, ending on C by way of A-flat and B-flat;
    the last chord rings while the track fades."""
    chords = progression(92, THEME_ENDING_CHORDS)
    pad(s, "strings", chords, 74, 55, 72)
    comp(s, "brass", chords, [0, 3, 6], 66, 53, 65, 1.5)
    bass_line(s, "bass", chords, "bounce", 96)
    comp(s, "epiano", chords, [1, 3, 5, 7], 56, 57, 70, 0.5)
    melody(s, "flute", bar(92), THEME_ENDING, 112)
    melody(s, "trumpet", bar(92), THEME_ENDING, 92, transpose=-12)
    drum_bars(s, 92, 98, POP_BEAT)
    drum_bars(s, 99, 99, {"kick": [(0, 100), (4, 96), (6, 96)], "snare": [(2, 90)], "hat": EIGHTH_HATS[:4]})
    tom_fill(s, bar(99, 4), 80)
    s.drum("crash", bar(92), 100, 4)
    s.drum("crash", bar(96), 96, 4)
    end = bar(100) + (TRACK_END_S - seconds(bar(100))) / PULSE_S
    last = bar(100)
    for voice, notes, velocity in [("strings", ["C3", "G3", "C4", "E4", "G4"], 84),
                                   ("brass", ["C4", "E4", "G4"], 84), ("flute", ["C6"], 100),
                                   ("trumpet", ["E5"], 90), ("bass", ["C2"], 104),
                                   ("piano", ["C3", "C4", "E4", "G4", "C5"], 80)]:
        for n in notes:
            s.note(voice, midi(n), last, end - last, velocity)
    s.drum("crash", last, 110, 16)
    s.drum("crash2", last, 100, 16)
    s.drum("kick", last, 120)


SECTIONS = [opening, head, village, space, room, eyes, well, boat, drum_kit, picture, piano_keys, bed,
            credits, finale]


# ---------------------------------------------------------------------------
# Checks of the events, and the MIDI file.


def check_events(score):
    """The drum kit and the piano play exactly their lists in their scenes."""
    def onsets(voice, start_s, end_s):
        return sorted((round(n[0], 4), n[3]) for n in score.notes
                      if n[2] == voice and start_s <= n[0] < end_s)

    played = onsets("drums", DRUM_SCENE_START_S - 1e-6, DRUM_SCENE_END_S)
    assert len(played) == len(drum_scene_hits()), "drum kit hits differ from the list"
    for t, instrument in drum_scene_hits():
        sounds = [DRUMS["crash"], DRUMS["ride"]] if instrument == "cymbal" else [DRUMS[KIT_SOUNDS[instrument]]]
        assert any(abs(p_t - (DRUM_SCENE_START_S + t)) < 1e-6 and p in sounds for p_t, p in played), t
    piano = onsets("piano", PIANO_SCENE_START_S - 1e-6, PIANO_SCENE_END_S)
    listed = sorted((round(PIANO_SCENE_START_S + t, 4), midi(n)) for t, names in PIANO_NOTES for n in names)
    assert piano == listed, "piano notes differ from the list"
    for t in BEAT_TIMES_S:
        assert any(n[2] == "drums" and n[3] == DRUMS["clap"] and abs(n[0] - t) < 1e-9 for n in score.notes), t


TICKS_PER_BEAT = 10000
MICROSECONDS_PER_BEAT = 1_000_000  # one beat a second: a tick is 0.1 ms


def ticks(seconds_):
    return round(seconds_ * TICKS_PER_BEAT * 1_000_000 / MICROSECONDS_PER_BEAT)


def channel_of(voice):
    return DRUM_CHANNEL if voice == "drums" else VOICES[voice][0]


def one_note_per_key(notes):
    """Where a key of a channel is struck again while it sounds, the earlier note
    ends there (of two struck together, the louder is kept)."""
    by_key = {}
    for n in sorted(notes, key=lambda n: (n[0], -n[4])):
        by_key.setdefault((channel_of(n[2]), n[3]), []).append(n)
    kept = []
    for key_notes in by_key.values():
        for a, b in zip(key_notes, key_notes[1:] + [None]):
            if b is not None and b[0] - a[0] < 1e-6:
                continue
            end = a[1] if b is None else min(a[1], b[0])
            kept.append((a[0], end) + a[2:])
    return kept


def midi_messages(score):
    """(tick, order, message): at one tick, controls, note-offs, a voice's set-up, note-ons."""
    events = []
    current = {}  # channel -> voice whose program and settings are set
    busy_until = {}  # channel -> end of its last note, seconds
    for start, end, voice, pitch, velocity in sorted(score.notes, key=lambda n: (n[0], n[2], n[3])):
        channel = channel_of(voice)
        if voice != "drums" and current.get(channel) != voice:
            assert busy_until.get(channel, -1) <= start + 1e-6, f"{voice} overlaps on channel {channel}"
            _, program, volume, pan, reverb = VOICES[voice]
            at = ticks(start)
            events += [(at, 2, mido.Message("program_change", channel=channel, program=program)),
                       (at, 2, mido.Message("control_change", channel=channel, control=7, value=volume)),
                       (at, 2, mido.Message("control_change", channel=channel, control=10, value=pan)),
                       (at, 2, mido.Message("control_change", channel=channel, control=91, value=reverb)),
                       (at, 2, mido.Message("control_change", channel=channel, control=93, value=0)),
                       (at, 2, mido.Message("control_change", channel=channel, control=11, value=127))]
            current[channel] = voice
        busy_until[channel] = max(busy_until.get(channel, 0), end)
        events.append((ticks(start), 3, mido.Message("note_on", channel=channel, note=pitch, velocity=velocity)))
        events.append((ticks(end), 1, mido.Message("note_off", channel=channel, note=pitch, velocity=0)))
    for t, voice, control, value in score.controls:
        channel = VOICES[voice][0]
        events.append((ticks(t), 0, mido.Message("control_change", channel=channel, control=control, value=value)))
    drum_setup = [mido.Message("control_change", channel=DRUM_CHANNEL, control=c, value=v)
                  for c, v in [(7, 108), (10, 64), (91, 30), (93, 0)]]
    events += [(0, 0, m) for m in drum_setup]
    events.append((ticks(TRACK_END_S), 4, mido.MetaMessage("end_of_track")))
    return sorted(events, key=lambda e: (e[0], e[1]))


def write_midi(score, path):
    track = mido.MidiTrack()
    track.append(mido.MetaMessage("set_tempo", tempo=MICROSECONDS_PER_BEAT, time=0))
    last = 0
    for tick, _, message in midi_messages(score):
        track.append(message.copy(time=tick - last))
        last = tick
    mido.MidiFile(type=0, ticks_per_beat=TICKS_PER_BEAT, tracks=[track]).save(path)


def compose():
    score = Score()
    for section in SECTIONS:
        section(score)
    score.notes = [n for n in score.notes if n[0] < TRACK_END_S]
    score.notes = [(a, min(b, TRACK_END_S), v, p, vel) for a, b, v, p, vel in score.notes]
    score.notes = one_note_per_key(score.notes)
    check_events(score)
    return score


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: compose.py OUT.mid")
    write_midi(compose(), sys.argv[1])
