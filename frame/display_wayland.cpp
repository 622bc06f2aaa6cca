#include "frame/display_wayland.h"

#include <dlfcn.h>
#include <time.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstring>

#include "presentation-time-client-protocol.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kMostKeptPictures = 256;
constexpr uint32_t kPresentationVersion = 1;

// SDL 2's window information for a Wayland window, as its SDL_syswm.h lays
// it out (SDL 2 is reached through the SDL 1.2 layer, whose headers are the
// program's).
struct Sdl2Version {
    uint8_t major, minor, patch;
};
constexpr int kSdl2SysWmWayland = 6;
struct Sdl2WindowInfo {
    Sdl2Version version;
    int subsystem;
    union {
        struct {
            wl_display* display;
            wl_surface* surface;
            void* unusedSince2_0_0[2];
            void* unusedSince2_0_15[4];
        } wayland;
        uint8_t padding[64];
    } info;
};
constexpr Sdl2Version kAskedVersion = {2, 0, 22};  // the layout above
constexpr char kSdl2Library[] = "libSDL2-2.0.so.0";

// SDL's Wayland display and window surface, when the SDL 1.2 layer runs on
// SDL 2's wayland driver.
bool FindSdlSurface(wl_display*& display, wl_surface*& surface)
{
    using GetWindow = void* (*)();
    using GetInfo = int (*)(void*, Sdl2WindowInfo*);
    auto getWindow = reinterpret_cast<GetWindow>(dlsym(RTLD_DEFAULT, "SDL12COMPAT_GetWindow"));
    void* sdl2 = dlopen(kSdl2Library, RTLD_LAZY | RTLD_NOLOAD);
    if (getWindow == nullptr || sdl2 == nullptr)
        return false;
    auto getInfo = reinterpret_cast<GetInfo>(dlsym(sdl2, "SDL_GetWindowWMInfo"));
    void* window = getWindow();
    Sdl2WindowInfo info{};
    info.version = kAskedVersion;
    const bool found = getInfo != nullptr && window != nullptr && getInfo(window, &info) != 0 &&
                       info.subsystem == kSdl2SysWmWayland && info.info.wayland.display != nullptr &&
                       info.info.wayland.surface != nullptr;
    dlclose(sdl2);
    if (found) {
        display = info.info.wayland.display;
        surface = info.info.wayland.surface;
    }
    return found;
}

// The registry's globals of interest.
struct Globals {
    bool seat = false;
    wp_presentation* presentation = nullptr;
    bool bindPresentation = false;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0)
        globals->seat = true;
    else if (globals->bindPresentation && std::strcmp(interface, wp_presentation_interface.name) == 0)
        globals->presentation = static_cast<wp_presentation*>(
            wl_registry_bind(registry, name, &wp_presentation_interface, kPresentationVersion));
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistry = {OnGlobal, OnGlobalRemove};

// The compositor's feedback on SDL's surface, on an event queue of its own
// so that SDL's dispatching never runs these listeners; SDL's reads of the
// connection queue the events, TakeWaylandPictures dispatches them.
struct PresentationWatch {
    wl_display* display = nullptr;
    wl_surface* surface = nullptr;
    wl_event_queue* queue = nullptr;
    wp_presentation* presentation = nullptr;
    clockid_t clock = CLOCK_MONOTONIC;
    std::vector<ShownPicture> shown;
    bool stopped = false;
};

// One question about a picture: asked after a flip, about the next flip's
// commit; the moment after that flip is its picture's arrival.
struct Question {
    PresentationWatch* watch;
    Clock::time_point arrived{};
    bool flipped = false;
};

Question* unanswered = nullptr;  // asked after the last flip: its picture not yet committed

PresentationWatch* watch = nullptr;

void OnClockId(void* data, wp_presentation*, uint32_t clock)
{
    static_cast<PresentationWatch*>(data)->clock = static_cast<clockid_t>(clock);
}

const wp_presentation_listener kPresentation = {OnClockId};

// A moment of the compositor's clock on the steady clock (CLOCK_MONOTONIC):
// shifted by the two clocks' difference now where they differ (weston's
// CLOCK_MONOTONIC_RAW).
Clock::time_point OnSteadyClock(clockid_t clock, int64_t nanoseconds)
{
    if (clock != CLOCK_MONOTONIC) {
        timespec theirs{}, ours{};
        clock_gettime(clock, &theirs);
        clock_gettime(CLOCK_MONOTONIC, &ours);
        nanoseconds += (ours.tv_sec - theirs.tv_sec) * 1000000000LL + (ours.tv_nsec - theirs.tv_nsec);
    }
    return Clock::time_point(std::chrono::nanoseconds(nanoseconds));
}

void OnSyncOutput(void*, struct wp_presentation_feedback*, wl_output*) {}

void Forget(Question* question, struct wp_presentation_feedback* feedback)
{
    if (unanswered == question)
        unanswered = nullptr;
    delete question;
    wp_presentation_feedback_destroy(feedback);
}

void OnPresented(void* data, struct wp_presentation_feedback* feedback, uint32_t secondsHigh, uint32_t secondsLow,
                 uint32_t nanoseconds, uint32_t, uint32_t, uint32_t, uint32_t)
{
    auto* question = static_cast<Question*>(data);
    PresentationWatch* w = question->watch;
    const int64_t seconds = static_cast<int64_t>((static_cast<uint64_t>(secondsHigh) << 32) | secondsLow);
    if (question->flipped && w->shown.size() < kMostKeptPictures)
        w->shown.push_back({question->arrived, OnSteadyClock(w->clock, seconds * 1000000000LL + nanoseconds)});
    Forget(question, feedback);
}

void OnDiscarded(void* data, struct wp_presentation_feedback* feedback)
{
    Forget(static_cast<Question*>(data), feedback);
}

const wp_presentation_feedback_listener kFeedback = {OnSyncOutput, OnPresented, OnDiscarded};

// Asks about the surface's next commit: the picture of the next flip.
void AskAboutNextPicture(PresentationWatch* w)
{
    struct wp_presentation_feedback* feedback = wp_presentation_feedback(w->presentation, w->surface);
    unanswered = new Question{w};
    wp_presentation_feedback_add_listener(feedback, &kFeedback, unanswered);
}

}  // namespace

WaylandCompositor AskWaylandCompositor()
{
    WaylandCompositor compositor;
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr)
        return compositor;
    compositor.reached = true;
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistry, &globals);
    wl_display_roundtrip(display);
    compositor.hasSeat = globals.seat;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return compositor;
}

bool WatchWaylandPictures()
{
    wl_display* display = nullptr;
    wl_surface* surface = nullptr;
    if (watch != nullptr || !FindSdlSurface(display, surface))
        return false;
    auto* w = new PresentationWatch;
    w->display = display;
    w->surface = surface;
    w->queue = wl_display_create_queue(display);
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), w->queue);
    Globals globals;
    globals.bindPresentation = true;
    wl_registry* registry = wl_display_get_registry(wrapped);
    wl_registry_add_listener(registry, &kRegistry, &globals);
    wl_display_roundtrip_queue(display, w->queue);
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(wrapped);
    if (globals.presentation == nullptr) {
        wl_event_queue_destroy(w->queue);
        delete w;
        return false;
    }
    w->presentation = globals.presentation;
    wp_presentation_add_listener(w->presentation, &kPresentation, w);
    wl_display_roundtrip_queue(display, w->queue);  // the clock's id
    AskAboutNextPicture(w);
    watch = w;
    return true;
}

std::vector<ShownPicture> TakeWaylandPictures()
{
    std::vector<ShownPicture> shown;
    if (watch == nullptr || watch->stopped)
        return shown;
    // The question asked after the flip before was about the flip just made.
    if (unanswered != nullptr && !unanswered->flipped) {
        unanswered->flipped = true;
        unanswered->arrived = Clock::now();
        unanswered = nullptr;
    }
    wl_display_dispatch_queue_pending(watch->display, watch->queue);
    shown.swap(watch->shown);
    AskAboutNextPicture(watch);
    return shown;
}

void StopWatchingWaylandPictures()
{
    if (watch != nullptr)
        watch->stopped = true;
}
