// The show driven by the offline driver (frame/offline_frame.h): frame n at
// music time n / fps on the manual clock, drawn into a display-format surface.
// The capture tool, the benchmarks and the tests all run the show this way.
#pragma once

#include <cstdint>

#include "frame/offline_frame.h"
#include "show/show.h"

// Holds the show, so that it is made before the driver that initialises it
// and outlives the driver that cleans it up.
struct ShowHolder {
    Show show;
};

class OfflineShow : public ShowHolder, public OfflineFrame {
public:
    explicit OfflineShow(int fps = 60) : OfflineFrame(show, fps) {}

    // Frames of the whole show: those that start before it ends.
    int64_t FrameCount() const;
    // The frame on screen at music time `seconds` (0 up to the show's end):
    // the last frame at the end.
    int64_t StillFrame(double seconds) const;
};
