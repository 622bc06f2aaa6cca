// The show in a web page. No main: the page (programs/web/page/page.js) calls
// these once the viewer presses play, or, for ?at=SECONDS, runs the show
// offline up to that moment and shows that one frame, exactly as
// `vornak-capture --at SECONDS` draws it.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <new>

#include "frame/browser_loop.h"
#include "platform/audio/output.h"
#include "programs/offline_show.h"
#include "show/schedule.h"
#include "show/show.h"

namespace {

constexpr int kStillFps = 60;   // the capture tool's default

// The live show, and what the page and its tests read of it: the music time
// each pass drew and the moment on the page's clock when it read it. The
// page's touch controls tap keys: a tapped key is held for one Update, as a
// key held for one frame, and taps in quick succession each get an Update of
// their own, in order.
class PageShow : public Show {
public:
    PageShow() { live = this; }
    ~PageShow() override
    {
        if (live == this)
            live = nullptr;
    }

    bool Update(Uint32 elapsedMs, const Uint8* keyState) override
    {
        passMs = std::chrono::duration<double, std::milli>(AudioClock::now().time_since_epoch()).count();
        if (taps_.empty())
            return Show::Update(elapsedMs, keyState);
        std::array<Uint8, SDLK_LAST> held{};
        if (keyState != nullptr)
            std::copy_n(keyState, held.size(), held.begin());
        held[taps_.front()] = SDL_PRESSED;
        taps_.pop_front();
        return Show::Update(elapsedMs, held.data());
    }

    void Tap(SDLKey key) { taps_.push_back(key); }

    static PageShow* live;
    double passMs = 0;   // performance.now() at the start of the last Update

private:
    std::deque<SDLKey> taps_;
};
PageShow* PageShow::live = nullptr;

App* CreateShow()
{
    return new (std::nothrow) PageShow;
}

std::unique_ptr<OfflineShow> still;

}  // namespace

extern "C" {

// Starts the live show on the page's canvas; it runs from the page's display
// frames until it ends or Escape ends it (then Module.onDisplayHidden).
EMSCRIPTEN_KEEPALIVE void vornak_play()
{
    BrowserFrameStart(CreateShow);
}

// The scene the live show is in (15 once it has ended), the music time of its
// last pass (seconds) and when that pass read it (performance.now(), ms); -1
// when no show runs.
EMSCRIPTEN_KEEPALIVE int vornak_scene()
{
    return PageShow::live != nullptr ? PageShow::live->scene : -1;
}

EMSCRIPTEN_KEEPALIVE double vornak_music_time()
{
    return PageShow::live != nullptr ? PageShow::live->musicTime : -1;
}

EMSCRIPTEN_KEEPALIVE double vornak_pass_ms()
{
    return PageShow::live != nullptr ? PageShow::live->passMs : -1;
}

// The touch controls: skip one scene (Space held for one frame), and stop
// (Escape held for one frame: the end card follows, as after the key). Return
// 0 when no show runs.
EMSCRIPTEN_KEEPALIVE int vornak_skip_scene()
{
    if (PageShow::live == nullptr)
        return 0;
    PageShow::live->Tap(SDLK_SPACE);
    return 1;
}

EMSCRIPTEN_KEEPALIVE int vornak_stop()
{
    if (PageShow::live == nullptr)
        return 0;
    PageShow::live->Tap(SDLK_ESCAPE);
    return 1;
}

// Where the show ends, seconds of music time.
EMSCRIPTEN_KEEPALIVE double vornak_show_seconds()
{
    return ShowEndSeconds();
}

// Where scene `scene` ends, seconds of music time.
EMSCRIPTEN_KEEPALIVE double vornak_scene_end(int scene)
{
    return scene >= 0 && scene < kSceneCount ? SceneEndSeconds(scene) : -1;
}

// The frame on screen at music time `seconds` at the capture tool's frame
// rate; -1 outside the show (from 0 up to its end).
EMSCRIPTEN_KEEPALIVE double vornak_still_frame(double seconds)
{
    if (!(seconds >= 0 && seconds < ShowEndSeconds()))
        return -1;
    if (!still)
        still = std::make_unique<OfflineShow>(kStillFps);
    return static_cast<double>(still->StillFrame(seconds));
}

// Runs the offline show on towards `frame`, at most `steps` frames in this
// call, so that the page stays responsive; once `frame` is drawn, shows it on
// the canvas. Returns the frames still to run (0: shown), or -1 when `frame`
// has already been passed (the show runs forward only; reload the page).
EMSCRIPTEN_KEEPALIVE double vornak_still_run(double frame, int steps)
{
    if (!still)
        still = std::make_unique<OfflineShow>(kStillFps);
    auto target = static_cast<int64_t>(frame);
    if (target < still->FramesDone() - 1)
        return -1;
    // A show that ends first keeps what it drew last, as in the capture tool.
    bool running = true;
    for (int i = 0; i < steps && running && still->FramesDone() <= target; ++i)
        running = still->Step();
    if (running && still->FramesDone() <= target)
        return static_cast<double>(target - still->FramesDone() + 1);
    SDL_Flip(still->screen());
    return 0;
}

}  // extern "C"
