// Watches a program's window on an X server from a connection of its own:
// when a key went down in it (the server's own time of the event) and when
// the window left the screen (unmapped or destroyed), on the monotonic clock.
#pragma once

#include <atomic>
#include <string>
#include <thread>

class WindowWatch {
public:
    ~WindowWatch() { Stop(); }

    // Finds the top-level window named `caption` on `display` and watches it;
    // false when there is none.
    bool Start(const std::string& display, const std::string& caption);
    void Stop();
    // Milliseconds of the monotonic clock; 0 while not seen.
    double KeyDownMs() const { return keyDownMs_.load(); }
    double GoneMs() const { return goneMs_.load(); }

private:
    void Run();

    void* display_ = nullptr;
    unsigned long window_ = 0;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<double> keyDownMs_{0};
    std::atomic<double> goneMs_{0};
};
