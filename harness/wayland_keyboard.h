// A keyboard for the live tests on a Wayland compositor that takes virtual
// keyboards (sway): the compositor's own input path, as a real keyboard's
// keys reach the focused window, native or through XWayland. It carries a
// whole standard keymap (evdev rules, us layout), as a real keyboard does:
// XWayland turns it into the X server's keymap, and an X client's scan codes
// are read against the one it started with.
#pragma once

#include <string>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

class WaylandKeyboard {
public:
    WaylandKeyboard() = default;
    ~WaylandKeyboard() { Close(); }
    WaylandKeyboard(const WaylandKeyboard&) = delete;
    WaylandKeyboard& operator=(const WaylandKeyboard&) = delete;

    // Connects to the compositor's socket (a path) and makes the keyboard;
    // false (Error()) when the compositor has no seat or no virtual keyboards.
    bool Open(const std::string& socketPath);
    void Close();
    const std::string& Error() const { return error_; }

    // Presses or releases the key named as X names keys ("Escape",
    // "Return", "space"); false for a name the keymap lacks.
    bool Press(const std::string& key) { return Send(key, true); }
    bool Release(const std::string& key) { return Send(key, false); }

    // The registry's listener.
    static void Global(void* data, wl_registry* registry, unsigned name, const char* interface, unsigned version);
    static void GlobalRemove(void*, wl_registry*, unsigned) {}

private:
    bool Send(const std::string& key, bool down);
    bool UploadKeymap();

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    zwp_virtual_keyboard_manager_v1* manager_ = nullptr;
    zwp_virtual_keyboard_v1* keyboard_ = nullptr;
    std::string keymap_;
    std::string error_;
};
