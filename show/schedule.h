// The show's schedule, the one table of its scenes: in order, each with its
// name, the music time it ends at and its two halves. The controller, the
// benchmarks, the reports and the tests all read it.
#pragma once

#include "show/scenes.h"

struct ScheduledScene {
    const char* name;     // what it shows, one lower-case word or two
    double endSeconds;    // music time at which it ends, seconds
    LoadSceneFn load;     // null: loads nothing
    DrawSceneFn draw;     // null: draws nothing
};

constexpr int kSceneCount = 15;   // scenes 0..14
extern const ScheduledScene Schedule[kSceneCount];

// Music time at which the scene starts (the previous one's end, or 0) and
// ends, seconds.
double SceneStartSeconds(int scene);
double SceneEndSeconds(int scene);
// Music time at which the show ends: the last scene's end, the track's, seconds.
double ShowEndSeconds();
