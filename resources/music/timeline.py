#!/usr/bin/python3
"""Reads the show's choreography where the program holds it, so that the score
is composed from the very tables the picture is drawn from: the beats, the
eyes scene's windows, the drum kit's hits and the piano's melody from
show/timeline.h, and the scenes' times from show/schedule.cpp.

    /usr/bin/python3 resources/music/timeline.py   prints what it read, one entry a line

The reader is strict: a table it cannot read line by line stops it, naming the
file and the line, rather than guessing. Standard library only.
"""
import pathlib
import re
import struct
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
TIMELINE_H = ROOT / "show" / "timeline.h"
SCHEDULE_CPP = ROOT / "show" / "schedule.cpp"

SECONDS = r"(\d+\.\d+)f"
KEY = r"(\d+|kNoKey)"
WINDOW = r"\{" + SECONDS + r", " + SECONDS + r"\}"
STEP = r"\{" + SECONDS + r", " + KEY + r", " + KEY + r", (true|false)\}"
SCHEDULE_ROW = r'\{"[a-z ]+", (\d+(?:\.\d+)?), (?:\w+|nullptr), (?:\w+|nullptr)\}'

EYES_WINDOWS = ["kCheeseFadesIn", "kCheeseFadesOut", "kCheeseFadesInAgain",
                "kMouseLeapsRight", "kMouseLeapsLeft", "kPupilsSwing"]
DRUM_TABLES = ["CymbalHits", "SmallDrumHits", "MiddleDrumHits", "LargeDrumHits"]
SCENES = ["kOpeningScene", "kEyesScene", "kDrumsScene", "kPianoScene"]


class TimelineError(Exception):
    pass


class Source:
    def __init__(self, path):
        self.path = path
        self.lines = path.read_text().splitlines()

    def fail(self, index, why):
        raise TimelineError(f"{self.path.relative_to(ROOT)}:{index + 1}: {why}")

    def only_line(self, pattern, what):
        """The match of the one line that `pattern` matches in full."""
        found = [(i, re.fullmatch(pattern, line)) for i, line in enumerate(self.lines)]
        found = [(i, m) for i, m in found if m]
        if len(found) != 1:
            raise TimelineError(f"{self.path.relative_to(ROOT)}: {len(found)} lines declare {what}, not one")
        return found[0]

    def table(self, name, entry):
        """The entries of the table `name`: its lines between `... name[...] = {`
        and `};`, each nothing but entries, each followed by a comma (a comment
        after the last is allowed)."""
        start, _ = self.only_line(r"(?:const|constexpr) \w+ " + name + r"\[\w*\] = \{", f"the table {name}")
        entries = []
        for i in range(start + 1, len(self.lines)):
            line = self.lines[i].strip()
            if line == "};":
                if not entries:
                    self.fail(i, f"the table {name} is empty")
                return entries
            if not re.fullmatch(r"(?:" + entry + r",\s*)+(?://.*)?", line):
                self.fail(i, f"not an entry of {name} as the score's reader takes it: {line!r}")
            entries += re.findall(entry, line.split("//")[0])
        self.fail(len(self.lines) - 1, f"the table {name} does not end with '}};'")

    def constant(self, type_, name, value):
        """The value of `constexpr type_ name = value;`, value a pattern with groups."""
        _, match = self.only_line(r"constexpr " + type_ + " " + name + r" = " + value + r";(?:\s*//.*)?", name)
        return match.groups()


def single(seconds):
    """The single-precision number the program holds for a decimal."""
    return struct.unpack("f", struct.pack("f", float(seconds)))[0]


class Timeline:
    """Seconds as written in the program (decimals, not rounded to single
    precision): beats in music time, everything else in its scene's time."""

    def __init__(self):
        timeline, schedule = Source(TIMELINE_H), Source(SCHEDULE_CPP)
        self.scene_ends = [float(end) for end in schedule.table("Schedule", SCHEDULE_ROW)]
        self.scene = {name: int(timeline.constant("int", name, r"(\d+)")[0]) for name in SCENES}
        self.beats = [float(t) for t in timeline.table("BeatTimes", SECONDS)]
        beat_count = int(timeline.constant("int", "kBeatCount", r"(\d+)")[0])
        if len(self.beats) != beat_count:
            raise TimelineError(f"BeatTimes holds {len(self.beats)} beats, kBeatCount says {beat_count}")
        self.eyes = {name: tuple(float(t) for t in timeline.constant("TimeWindow", name, WINDOW))
                     for name in EYES_WINDOWS}
        self.drums = {name: [(float(a), float(b)) for a, b in timeline.table(name, WINDOW)]
                      for name in DRUM_TABLES}
        self.melody = [(float(t), [int(k) for k in (first, second) if k != "kNoKey"], black == "true")
                       for t, first, second, black in timeline.table("Melody", STEP)]

    def scene_start(self, name):
        """Music time at which a scene (kEyesScene, ...) starts, seconds."""
        scene = self.scene[name]
        return 0.0 if scene == 0 else self.scene_ends[scene - 1]

    def scene_end(self, name):
        return self.scene_ends[self.scene[name]]

    def lines(self):
        """What was read, one entry a line, every time as the program's single
        precision number: the form the tests compare with the program's own."""
        out = [f"scene {name} {self.scene_start(name):.9g} {self.scene_end(name):.9g}" for name in SCENES]
        out += [f"beat {single(t):.9g}" for t in self.beats]
        out += [f"window {name} {single(a):.9g} {single(b):.9g}" for name, (a, b) in self.eyes.items()]
        out += [f"hit {name} {single(a):.9g} {single(b):.9g}" for name in DRUM_TABLES for a, b in self.drums[name]]
        out += [f"step {single(t):.9g} {' '.join(map(str, keys)) or '-'} {'black' if black else '-'}"
                for t, keys, black in self.melody]
        return out


def read():
    return Timeline()


if __name__ == "__main__":
    try:
        print("\n".join(read().lines()))
    except TimelineError as error:
        sys.exit(f"timeline.py: {error}")
