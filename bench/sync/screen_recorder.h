// Watches what the X server shows: every damage the server reports on the
// root window (any window's drawing) and, after each burst of damage, the
// whole screen read back through shared memory. Each picture carries the
// server's own time of its last damage (milliseconds of the monotonic clock,
// as X servers keep time) and what changed since the picture before.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

struct ScreenImage {
    const uint8_t* pixels;  // 4 bytes a pixel: blue, green, red, unused
    int width;
    int height;
    int stride;             // bytes a row

    const uint8_t* At(int x, int y) const { return pixels + static_cast<size_t>(y) * stride + x * 4; }
};

struct ScreenPicture {
    double shownMs;       // the server's time of the last damage before the picture was read
    double receivedMs;    // when that damage reached the recorder
    double readMs;        // when the picture had been read back
    int damageEvents;     // since the picture before
    int changedPixels;    // against the picture before
    int changedLeft, changedTop, changedRight, changedBottom;  // their bounding box; empty when none
};

class ScreenRecorder {
public:
    using PictureHandler = std::function<void(const ScreenPicture&, const ScreenImage&)>;

    ~ScreenRecorder() { Stop(); }
    // Opens `display` and watches it on a thread of its own, handing every
    // picture to `handler` on that thread; false (Error()) when the display
    // or its DAMAGE or MIT-SHM extension is missing.
    bool Start(const std::string& display, PictureHandler handler);
    void Stop();
    const std::string& Error() const { return error_; }
    long Pictures() const { return pictures_; }

private:
    void Run(void* display);

    std::thread thread_;
    std::atomic<bool> running_{false};
    PictureHandler handler_;
    std::string error_;
    long pictures_ = 0;
};
