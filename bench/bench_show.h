// The show as the benchmarks drive it: the audio stand-in on its manual clock
// (a fixed level word, so scene 1 costs what it costs live rather than decoding
// the track for its level), frame n at music time n / fps, and an 800 x 600
// software surface of the display's 32-bit format to draw into.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "show/show.h"

class BenchShow {
public:
    explicit BenchShow(int fps = 60);
    ~BenchShow();
    BenchShow(const BenchShow&) = delete;
    BenchShow& operator=(const BenchShow&) = delete;

    // Music time of frame n, seconds.
    double FrameTime(int64_t frame) const;
    // The first frame that starts at or after `seconds`.
    int64_t FirstFrameFrom(double seconds) const;
    // Music time at which the scene starts and ends, seconds.
    double SceneStart(int scene) const;
    double SceneEnd(int scene) const;

    // Sets the clock to frame n and runs Update with the milliseconds since
    // the previous frame; false once the show has finished.
    bool UpdateTo(int64_t frame);
    void Draw();
    // Runs Update (without drawing) until the scene has started, one scene
    // change per Update as on the schedule; the clock is then at its first frame.
    void JumpToScene(int scene);
    // Frees the current scene's images and loads those of `scene` instead.
    void ReloadAs(int scene);

    Show show;
    SDL_Surface* screen = nullptr;

private:
    int fps_;
    int64_t lastFrame_ = 0;
};

// A software surface of the display's 32-bit format (no alpha).
SDL_Surface* MakeDisplayFormatSurface(int w, int h);
