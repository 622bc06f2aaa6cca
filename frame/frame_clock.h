// The offline clock: frame n of a run at `fps` frames per second is shown
// at music time n / fps exactly, and the animation clock is handed whole
// milliseconds whose running total is floor(n * 1000 / fps), so the fractions
// carry from frame to frame (at 60 fps: 16, 17, 17, ... and 1000 ms per 60 frames).
#pragma once

#include <SDL.h>

#include <cstdint>

// Music time of frame n, seconds.
double FrameSeconds(int64_t frame, int fps);
// Milliseconds from frame 0 to frame n, rounded down.
int64_t MillisecondsAt(int64_t frame, int fps);
// Milliseconds handed to the show's Update for frame n; 0 for frame 0.
Uint32 FrameElapsedMs(int64_t frame, int fps);
// The frame on screen at music time `seconds`: the last one that starts at or
// before it. Times a hair below a frame's start (decimal input) count as that frame.
int64_t FrameShownAt(double seconds, int fps);
// The first frame that starts at or after `seconds`.
int64_t FirstFrameFrom(double seconds, int fps);
