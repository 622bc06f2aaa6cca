// An X server's screen and windows as a client sees them: the pixels on the
// screen, a window's place, size and full-screen state, and whether a window
// manager runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row

    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The whole screen of the server at `display` (":N"); false when it could not
// be read.
bool GrabScreen(const std::string& display, Screenshot& shot);

struct WindowFacts {
    int x = 0;  // where its inside starts on the screen, pixels
    int y = 0;
    int width = 0;
    int height = 0;
    bool fullScreenState = false;  // its _NET_WM_STATE holds _NET_WM_STATE_FULLSCREEN
};

// The window named `caption`, at any depth (a window manager puts it in a
// frame of its own); false when there is none.
bool FindWindowFacts(const std::string& display, const std::string& caption, WindowFacts& facts);

// True when a window manager that follows the desktop conventions (EWMH) has
// taken the screen.
bool WindowManagerRuns(const std::string& display);

// True when a compositing manager has taken the screen (it owns the
// _NET_WM_CM_S<screen> selection).
bool CompositorRuns(const std::string& display);
