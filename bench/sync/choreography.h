// What the show promises to put on screen on the music, as `make bench`
// checks it end to end: the creature's jolts on the beats of scene 0 once it
// rests at the centre, every drum hit of scene 8, every step of the piano of
// scene 10 and every scene change. The beats, hits and steps are the show's
// own timeline (show/timeline.h); the scene changes the schedule's.
#pragma once

#include <string>
#include <vector>

enum class EventKind { kBeat, kDrumHit, kPianoStep, kSceneChange };

// Drum kit instruments, as bits of ShowEvent::instruments.
enum Instrument { kCymbal, kSmallDrum, kMiddleDrum, kLargeDrum, kInstrumentCount };

struct ShowEvent {
    EventKind kind;
    double musicSeconds;   // when it is heard
    std::string name;      // e.g. "beat@21.33"
    int instruments = 0;   // drum hit: the instruments starting to jolt (bits of Instrument)
    int litKeys = 0;       // piano step: the white keys lit (bit per key, 0..13)
    bool blackKey = false; // piano step: the black key lit
    int sceneAfter = 0;    // scene change: the scene that starts
    double restSince = 0;  // music time since which the watched picture has been at rest
};

// Every event heard before `untilSeconds`, in music order.
std::vector<ShowEvent> Choreography(double untilSeconds);

// Where things are drawn, pixels.
struct Box {
    int x, y, w, h;
};
constexpr Box kCreatureRest = {350, 250, 100, 100};  // the 100 x 100 creature centred on 800 x 600
constexpr Box kInstrumentHome[kInstrumentCount] = {
    {500, 40, 218, 63}, {100, 170, 96, 113}, {400, 150, 126, 146}, {200, 100, 184, 213}};
constexpr int kWhiteKeys = 14;
constexpr int kWhiteKeyX = 25, kWhiteKeyWidth = 41, kWhiteKeySampleY = 370;  // below the black keys
constexpr int kBlackKeySampleX = 479, kBlackKeySampleY = 260;
constexpr double kDrumsStart = 155, kPianoStart = 186;  // music time the scenes start at
// The drum kit at rest, every instrument at home: a moment of scene 8 with no hit.
constexpr double kDrumsAtRest = kDrumsStart + 0.2;
