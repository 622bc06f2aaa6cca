/*
 * Types keys into a Wayland compositor through its virtual keyboard protocol. Open connects, lets
 * the registry listener bind the seat and the manager during a first roundtrip, creates the
 * keyboard from the two and uploads a keymap, which has to come before any key. Send looks the
 * key's name up in that same keymap text, so the code sent means to the compositor what it meant
 * here. The raw pointers are owned by the object, and Close releases them and sets them to null,
 * so it can be called at any stage and more than once.
 */
#include "harness/wayland_keyboard.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstring>

#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace {

// Escape, for example, is 9 in XKB and 1 in evdev.
constexpr int kEvdevOffset = 8;  // an XKB key code is the evdev code plus 8
constexpr unsigned kSeatVersion = 1;
constexpr unsigned kManagerVersion = 1;

// A whole standard keymap as text: the system's default rules (evdev, us).
std::string StandardKeymap()
{
    std::string text;
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (context == nullptr)
        return text;
    // Null names take libxkbcommon's defaults, which the XKB_DEFAULT_ environment variables can
    // change.
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap != nullptr) {
        char* written = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        if (written != nullptr) {
            text = written;
            // The library allocates this string and leaves it to the caller to free.
            free(written);
        }
        xkb_keymap_unref(keymap);
    }
    xkb_context_unref(context);
    return text;
}

// The evdev code of the key whose first level is the key named `name`; -1
// when the keymap has none.
int EvdevCode(const std::string& keymapText, const std::string& name)
{
    // Case counts, since no flag relaxes it: "Escape" is a key name, "escape" is not.
    const xkb_keysym_t wanted = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
    if (wanted == XKB_KEY_NoSymbol)
        return -1;
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap = xkb_keymap_new_from_string(context, keymapText.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                    XKB_KEYMAP_COMPILE_NO_FLAGS);
    int found = -1;
    if (keymap != nullptr) {
        // The search goes upwards and stops at the first match, so when two keys carry the same
        // symbol the lower code wins.
        for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap);
             code <= xkb_keymap_max_keycode(keymap) && found < 0; ++code) {
            const xkb_keysym_t* syms = nullptr;
            // Layout 0 and level 0 give the symbol without Shift, so "a" is found but "A" is not.
            // The symbols belong to the keymap and must not be freed or used after it is released.
            // In the us layout "Return" is XKB code 36, which gives 28.
            const int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms);
            if (count > 0 && syms[0] == wanted)
                found = static_cast<int>(code) - kEvdevOffset;
        }
        xkb_keymap_unref(keymap);
    }
    xkb_context_unref(context);
    return found;
}

// Wayland key times are 32-bit milliseconds from an unspecified start, so the cut to 32 bits,
// which wraps after about 49.7 days, is acceptable.
uint32_t MillisecondsNow()
{
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

const wl_registry_listener kRegistryListener = {WaylandKeyboard::Global, WaylandKeyboard::GlobalRemove};

}  // namespace

// Called from inside the roundtrip in Open, once for each global the compositor announces; `data`
// is the object given to wl_registry_add_listener. The first seat announced is kept and later ones
// are passed over.
void WaylandKeyboard::Global(void* data, wl_registry* registry, unsigned name, const char* interface, unsigned)
{
    auto* self = static_cast<WaylandKeyboard*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->seat_ == nullptr)
        self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, kSeatVersion));
    else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        self->manager_ = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, kManagerVersion));
}

bool WaylandKeyboard::Open(const std::string& socketPath)
{
    Close();
    display_ = wl_display_connect(socketPath.c_str());
    if (display_ == nullptr) {
        error_ = "cannot connect to " + socketPath;
        return false;
    }
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    // The announcements are dispatched only here. Before this roundtrip seat_ and manager_ are
    // still null, even on a compositor that offers both.
    wl_display_roundtrip(display_);
    if (seat_ == nullptr || manager_ == nullptr) {
        error_ = "the compositor offers no seat or no virtual keyboards";
        Close();
        return false;
    }
    keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager_, seat_);
    if (!UploadKeymap()) {
        Close();
        return false;
    }
    // The requests to create the keyboard and set its keymap are only queued until now. This sends
    // them and waits until the compositor has handled them, so a protocol error shows here as a
    // negative result.
    return wl_display_roundtrip(display_) >= 0;
}

bool WaylandKeyboard::UploadKeymap()
{
    keymap_ = StandardKeymap();
    if (keymap_.empty()) {
        error_ = "xkbcommon gave no keymap";
        return false;
    }
    // The compositor gets the keymap as a file descriptor, and an anonymous memory file needs no
    // name on disk or removal.
    const int fd = memfd_create("vornak-keymap", MFD_CLOEXEC);
    // The text format is a zero-terminated string, so the size sent has to count the zero too.
    const size_t size = keymap_.size() + 1;  // the text and its ending zero
    if (fd < 0 || write(fd, keymap_.c_str(), size) != static_cast<ssize_t>(size)) {
        error_ = "cannot write the keymap";
        if (fd >= 0)
            close(fd);
        return false;
    }
    zwp_virtual_keyboard_v1_keymap(keyboard_, XKB_KEYMAP_FORMAT_TEXT_V1, fd, static_cast<uint32_t>(size));
    // libwayland duplicates the descriptor when it queues the request, so this one can be closed
    // before anything is sent.
    close(fd);
    return true;
}

bool WaylandKeyboard::Send(const std::string& key, bool down)
{
    if (keyboard_ == nullptr)
        return false;
    const int code = EvdevCode(keymap_, key);
    if (code < 0)
        return false;
    zwp_virtual_keyboard_v1_key(keyboard_, MillisecondsNow(), static_cast<uint32_t>(code),
                                down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    // Waiting for each key makes the compositor process it before Press or Release returns, which
    // keeps a test's next step from overtaking it.
    return wl_display_roundtrip(display_) >= 0;
}

// Objects made from the connection go before the connection itself. error_ is left as it is,
// because Open sets it and then calls Close, and the caller reads it afterwards.
void WaylandKeyboard::Close()
{
    if (keyboard_ != nullptr)
        zwp_virtual_keyboard_v1_destroy(keyboard_);
    // Frees only the client's side of the object; no request is sent.
    if (manager_ != nullptr)
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(manager_));
    if (seat_ != nullptr)
        wl_seat_destroy(seat_);
    if (registry_ != nullptr)
        wl_registry_destroy(registry_);
    if (display_ != nullptr)
        wl_display_disconnect(display_);
    keyboard_ = nullptr;
    manager_ = nullptr;
    seat_ = nullptr;
    registry_ = nullptr;
    display_ = nullptr;
}
