// Desktops of their own for the live tests and the benchmarks, each on a
// private display or socket and stopped by its process ids: Xvfb alone; Xvfb
// with a window manager and the picom compositor (xrender back-end), a
// composited X11 desktop; sway headless (pixman renderer, no input devices)
// with the program on XWayland or on Wayland itself; weston with its X11
// back-end filling an Xvfb screen, the program on Wayland itself (weston's
// headless back-end has no seat, on which SDL's wayland driver crashes; on
// X11 it has the X server's keyboard, and it reports when it presents each
// picture, which headless sway does not). Each shows the program, takes a
// screenshot of what the viewer sees, and presses keys the way the desktop's
// own input reaches a window.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "harness/process.h"
#include "harness/wayland_keyboard.h"
#include "harness/x_screen.h"
#include "harness/x_server.h"

enum class DesktopKind {
    kXvfb,          // no window manager, no compositor
    kPicom,         // Xvfb, evilwm and picom
    kSwayXWayland,  // sway; the program an X client of its XWayland
    kSwayWayland,   // sway; the program a Wayland client (SDL's wayland driver)
    kWestonWayland, // weston (X11 back-end, pixman) in a window of Xvfb; the program a Wayland client
};

const char* DesktopName(DesktopKind kind);

class Desktop {
public:
    explicit Desktop(DesktopKind kind) : kind_(kind) {}
    ~Desktop() { Stop(); }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Starts the desktop on a screen of this size and waits until it takes
    // clients; false (Error()) when it did not.
    bool Start(int width = XServer::kPictureWidth, int height = XServer::kPictureHeight);
    void Stop();
    const std::string& Error() const { return error_; }
    DesktopKind Kind() const { return kind_; }
    // The program's display is a Wayland compositor's.
    bool IsWayland() const { return kind_ != DesktopKind::kXvfb && kind_ != DesktopKind::kPicom; }
    // The viewer's screen is sway's output (else an X server's screen).
    bool ScreenIsSway() const { return kind_ == DesktopKind::kSwayXWayland || kind_ == DesktopKind::kSwayWayland; }

    // The environment a program of this desktop's session gets: its
    // displays, and the video driver the kind stands for.
    std::vector<std::string> SessionEnv() const;
    // Starts the program on the desktop and waits up to `limit` for its
    // window named `caption`; the process, or -1 (a program still running then
    // is stopped).
    pid_t StartWithWindow(ProcessSpec spec, const std::string& caption, std::chrono::milliseconds limit);
    // True while a window named `caption` is on the desktop.
    bool HasWindow(const std::string& caption) const;

    // What the viewer sees: the X server's screen (under picom, what picom
    // drew), or the compositor's output (grim).
    bool Grab(Screenshot& shot) const;
    // Holds or lets go of a key (X's names: "Escape", "Return", "space").
    bool KeyDown(const std::string& key);
    bool KeyUp(const std::string& key);

    // ":N" of the X server: the one the program draws on, or weston's screen
    // (empty on sway with Wayland itself, and before the start).
    const std::string& XDisplay() const;
    // The compositor's socket, a path; empty on X desktops.
    std::string WaylandSocket() const;
    const std::string& RuntimeDir() const { return runtimeDir_; }

private:
    bool StartPicom();
    bool StartSway(int width, int height);
    bool StartWeston(int width, int height);
    bool MakeRuntimeDir();
    bool WaitForSway();
    bool LetThisUserIn();
    std::string Swaymsg(const std::string& args) const;
    std::string WestonSceneGraph() const;
    std::vector<std::string> AsDesktopUser(std::vector<std::string> argv) const;

    DesktopKind kind_;
    XServer xvfb_;
    pid_t compositor_ = -1;
    std::string runtimeDir_;
    std::string waylandName_;   // "wayland-N" in runtimeDir_
    std::string swayXDisplay_;  // ":N" of sway's XWayland
    std::string error_;
    WaylandKeyboard keyboard_;
    bool keyboardOpen_ = false;
};
