// A private X server for the live tests and the benchmarks: Xvfb on a display
// it picks itself (-displayfd), so that runs at the same time, here or in
// another checkout, never share one; stopped by its process id. And xdotool on
// it, and programs started on it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "harness/process.h"

class XServer {
public:
    XServer() = default;
    ~XServer() { Stop(); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts Xvfb (800 x 600, the size the full-screen picture is scaled to;
    // 24 bits; no TCP) and waits until it takes connections. A server that does
    // not is replaced by a new one, a few times; false when none would.
    bool Start();
    // Stops the server by its process id; nothing when none runs.
    void Stop();
    // ":N"; empty while no server runs.
    const std::string& Display() const { return display_; }

    // Runs xdotool with `args` (words as a shell reads them) on this server;
    // its exit status. Xvfb refuses a connection now and then (a few in a
    // hundred on a loaded machine): a refused one is made again.
    int Xdo(const std::string& args) const;
    // Starts the program on this server and waits up to `limit` for a window
    // named `caption`. A program whose connection Xvfb refused ends at once
    // without a window and is started again. The process, or -1 when no window
    // appeared (a program still running then is stopped).
    pid_t StartWithWindow(ProcessSpec spec, const std::string& caption, std::chrono::milliseconds limit) const;

private:
    bool TakesConnections() const;

    std::string display_;
    pid_t pid_ = -1;
};
