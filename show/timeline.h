// The choreography: every moment at which the picture moves with the music,
// held here once. The scenes draw from these tables; the track's score is
// composed from them (resources/music/timeline.py reads this file); the tests
// check the picture and the track against them.
//
// Kept in the plain form the score's reader accepts, and refuses otherwise: a
// table opens with its `= {` line and closes with `};`, each line between holds
// whole entries, each followed by a comma; a single window is one line.
#pragma once

// A window [start, end) of scene time, seconds. Both bounds are single
// precision and compared with the double-precision clock; the end is a
// constant of its own, not computed from the start.
struct TimeWindow {
    float start;
    float end;
};

// The schedule's rows (show/schedule.h) of the scenes below.
constexpr int kOpeningScene = 0;
constexpr int kEyesScene = 5;
constexpr int kDrumsScene = 8;
constexpr int kPianoScene = 10;

// Scene 0: the track's beats, seconds of music time (equal to scene time
// there). The creature jolts from the first frame after a beat through the
// first frame more than kBeatShakeSeconds after it.
constexpr int kBeatCount = 23;
constexpr float BeatTimes[kBeatCount] = {
    0.65f, 1.94f, 3.23f, 4.52f, 5.82f, 7.11f, 8.40f, 9.70f,
    10.99f, 12.28f, 13.57f, 14.87f, 16.16f, 17.45f, 18.75f, 20.04f,
    21.33f, 22.62f, 23.92f, 25.21f, 26.50f, 27.80f, 29.09f,
};
constexpr float kBeatShakeSeconds = 0.15f;  // seconds

// Scene 5, seconds of scene time; every fade, leap and swing lasts 1.29 s.
// The cheese fades in on the left, is shown until it fades out, and fades in
// again on the right, where it stays; it stands on the right from the start
// of that second fade on.
constexpr TimeWindow kCheeseFadesIn = {9.37f, 10.66f};
constexpr TimeWindow kCheeseFadesOut = {11.64f, 12.93f};
constexpr TimeWindow kCheeseFadesInAgain = {14.54f, 15.83f};
constexpr TimeWindow kMouseLeapsRight = {10.34f, 11.63f};
constexpr TimeWindow kMouseLeapsLeft = {15.51f, 16.80f};
constexpr TimeWindow kPupilsSwing = {13.25f, 14.54f};
// The second fade is measured from this double-precision 14.54 s, while its
// window opens at the single-precision one.
constexpr double kCheeseFadesInAgainOrigin = 14.54;  // seconds of scene time

// Scene 8: each instrument's hits, [start, end) in seconds of scene time,
// 0.15 s each.
constexpr TimeWindow CymbalHits[] = {
    {0.00f, 0.15f}, {1.29f, 1.44f}, {2.26f, 2.41f}, {2.59f, 2.74f},
    {3.88f, 4.03f}, {4.85f, 5.00f}, {5.17f, 5.32f}, {6.46f, 6.61f},
    {7.43f, 7.58f}, {7.76f, 7.91f}, {8.89f, 9.04f}, {9.21f, 9.36f},
};
constexpr TimeWindow SmallDrumHits[] = {
    {9.37f, 9.52f},
};
// The first four hits fall on the track's beats; the last four continue that grid.
constexpr TimeWindow MiddleDrumHits[] = {
    {0.65f, 0.80f}, {1.94f, 2.09f}, {3.23f, 3.38f}, {4.52f, 4.67f}, {5.01f, 5.16f},
    {5.82f, 5.97f}, {7.11f, 7.26f}, {8.40f, 8.55f}, {9.70f, 9.85f},
};
constexpr TimeWindow LargeDrumHits[] = {
    {0.00f, 0.15f}, {0.32f, 0.47f}, {1.29f, 1.44f}, {1.78f, 1.93f},
    {2.59f, 2.74f}, {2.91f, 3.06f}, {3.88f, 4.03f}, {4.36f, 4.51f},
    {5.17f, 5.32f}, {5.49f, 5.64f}, {6.46f, 6.61f}, {6.95f, 7.10f},
    {7.76f, 7.91f}, {8.08f, 8.23f}, {9.05f, 9.20f}, {9.37f, 9.52f},
    {9.70f, 9.85f},
};

// Scene 10: the melody. From its start (seconds of scene time) until the next
// step's, a step lights the white keys `first` and `second` (0 to 13 from the
// left, or kNoKey), or the lone black key; the last step lasts to the scene's
// end, and before 0 nothing is lit.
constexpr int kNoKey = -1;
struct MelodyStep {
    float start;
    int first;
    int second;
    bool blackKey;
};
constexpr MelodyStep Melody[] = {
    {0.00f, 3, kNoKey, false},
    {0.32f, kNoKey, kNoKey, true},
    {0.97f, 5, kNoKey, false},
    {2.59f, 7, kNoKey, false},
    {3.56f, 13, kNoKey, false},
    {4.20f, 7, kNoKey, false},
    {4.52f, 9, kNoKey, false},
    {5.82f, 12, kNoKey, false},
    {6.46f, 1, kNoKey, false},
    {7.11f, 7, kNoKey, false},
    {7.43f, 8, 9, false},
    {8.08f, 10, kNoKey, false},
    {8.73f, 9, kNoKey, false},
    {9.37f, 5, kNoKey, false},
    {9.70f, 7, kNoKey, false},
};
