// The show run offline, frame by frame: the audio stand-in on its manual
// clock (no device; scene 1's level read from the decoded track at each
// position), an 800 x 600 surface of the display's format, and every frame
// from music time 0 on, since scenes keep state (shake, beats, animation) and
// leave pixels of earlier frames on the screen. Opens no window and no audio
// device. One instance at a time: the audio stand-in is process-wide.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "show/show.h"

class ShowCapture {
public:
    explicit ShowCapture(int fps);
    ~ShowCapture();
    ShowCapture(const ShowCapture&) = delete;
    ShowCapture& operator=(const ShowCapture&) = delete;

    // Runs the next frame: sets the music position, Update with the frame's
    // elapsed milliseconds, then Draw. False, with nothing drawn, once the
    // show has finished.
    bool Step();
    // Steps until `frame` is on the screen; false when the show ends first.
    bool RunTo(int64_t frame);

    int fps() const { return fps_; }
    // Frames drawn so far; the screen shows frame FramesDone() - 1.
    int64_t FramesDone() const { return next_; }
    // Music time at which the show finishes (the last scene's end), seconds.
    double EndSeconds() const;
    // Frames of the whole show: those that start before EndSeconds().
    int64_t FrameCount() const;
    SDL_Surface* screen() const { return screen_; }
    const Show& show() const { return show_; }

private:
    int fps_;
    int64_t next_ = 0;
    bool finished_ = false;
    Show show_;
    SDL_Surface* screen_;
};

// A software surface of the display's 32-bit format (no alpha), w x h pixels.
SDL_Surface* MakeScreenSurface(int w, int h);
