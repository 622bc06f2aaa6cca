// Watches what a wlroots compositor (sway) shows: its output copied after
// every frame it draws (wlr-screencopy, with damage), each copy stamped with
// the compositor's own time of that frame (the monotonic clock). The same
// pictures as ScreenRecorder hands on for an X server.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "sync/screen_recorder.h"

class CompositorRecorder {
public:
    ~CompositorRecorder() { Stop(); }
    // Connects to the compositor's socket (a path) and records its first
    // output on a thread of its own; false (Error()) when it offers no
    // screen copies.
    bool Start(const std::string& socketPath, ScreenRecorder::PictureHandler handler);
    void Stop();
    const std::string& Error() const { return error_; }

    struct Connection;  // the compositor's objects and the frame being copied

private:
    void Run();

    Connection* connection_ = nullptr;
    std::thread thread_;
    std::atomic<bool> running_{false};
    ScreenRecorder::PictureHandler handler_;
    std::string error_;
};
