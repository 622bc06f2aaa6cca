// An application run offline, frame by frame, on the audio layer's manual
// clock: no window and no sound card. Frame n is the application at music time
// n / fps (frame_clock.h), handed the milliseconds since frame n - 1, and drawn
// into an 800 x 600 surface of the display's format; every earlier frame runs
// first, since an application keeps state between frames. The capture tool,
// the benchmarks and the tests all drive the show this way. One at a time: the
// audio layer is process-wide. Linked only into those programs.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "frame/app.h"

class OfflineFrame {
public:
    // Starts the audio layer on the manual clock at music time 0, then
    // attaches and initialises the application.
    OfflineFrame(App& app, int fps);
    // Cleans the application up and frees the audio layer.
    ~OfflineFrame();
    OfflineFrame(const OfflineFrame&) = delete;
    OfflineFrame& operator=(const OfflineFrame&) = delete;

    // Runs the next frame: Update with its music time and elapsed
    // milliseconds, then Draw. False, with nothing drawn, once the
    // application has ended.
    bool Step();
    // Steps until `frame` is on the screen; false when the application ends first.
    bool RunTo(int64_t frame);

    // One pass at any music time, in two halves: the clock set to `seconds`
    // and Update(elapsedMs, keyState), returning its result; then Draw into
    // the screen. The frame count is not moved.
    bool UpdateAt(double seconds, Uint32 elapsedMs, const Uint8* keyState);
    void Draw();

    int fps() const { return fps_; }
    // Frames drawn by Step so far; the screen shows frame FramesDone() - 1.
    int64_t FramesDone() const { return next_; }
    SDL_Surface* screen() const { return screen_; }

private:
    // Update at `seconds` and, if it returns true, Draw; Update's result.
    bool PassAt(double seconds, Uint32 elapsedMs, const Uint8* keyState);

    App& app_;
    int fps_;
    int64_t next_ = 0;
    bool ended_ = false;
    SDL_Surface* screen_;
};
