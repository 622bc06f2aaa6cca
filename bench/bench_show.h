// The show as the benchmarks drive it: the offline driver at `fps`, with a
// fixed level word (so scene 1 costs what it costs live rather than decoding
// the track for its level) and the image memory warmed up, as after the first
// frames of a live show.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "programs/offline_show.h"

class BenchShow {
    // SDL video, before the show and after it.
    struct Video {
        Video() { SDL_Init(SDL_INIT_VIDEO); }
        ~Video() { SDL_Quit(); }
    } video_;
    OfflineShow offline_;
    int64_t lastFrame_ = 0;

public:
    explicit BenchShow(int fps = 60);
    BenchShow(const BenchShow&) = delete;
    BenchShow& operator=(const BenchShow&) = delete;

    // The first frame that starts at or after `seconds`.
    int64_t FirstFrameFrom(double seconds) const;

    // Sets the clock to frame n and runs Update with the milliseconds since
    // the previous frame; false once the show has finished.
    bool UpdateTo(int64_t frame);
    void Draw() { offline_.Draw(); }
    // Runs Update (without drawing) until the scene has started, one scene
    // change per Update as on the schedule; the clock is then at its first frame.
    void JumpToScene(int scene);
    // Frees the current scene's images and loads those of `scene` instead.
    void ReloadAs(int scene);

    Show& show = offline_.show;
};
