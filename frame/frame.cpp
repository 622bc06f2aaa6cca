#include "frame/frame.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdlib>
#include <cstring>

#include "frame/display.h"
#include "frame/flip.h"
#include "frame/display_timing.h"
#include "media/display_format.h"
#include "platform/audio/bass.h"
#include "platform/audio/music_time.h"
#include "platform/debug_print.h"
#include "platform/standard_streams.h"

namespace {

constexpr const char* kCaption = "Krumlo - VORNAK";
constexpr int kAudioDevice = 1;       // the default output
constexpr DWORD kAudioRate = 44100;   // Hz

// The frame's state, one instance for the process.
struct FrameState {
    SDL_Surface* screen = nullptr;     // the display, null until the video mode is set
    bool active = false;               // gates Update and Draw
    bool running = false;              // cleared by a quit event
    const Uint8* keyState = nullptr;   // SDL's live key states; null until the first key-down
    Uint8 pressed[SDLK_LAST] = {};     // keys pressed in this pass's events
    Uint8 keysSeen[SDLK_LAST] = {};    // what Update is given: held now, or pressed in this pass
    Uint32 lastTicks = 0;              // SDL_GetTicks() of the previous Update, ms
    DisplayTiming display;             // when the pictures are seen
    double avOffset = 0;               // seconds, the options' offset
};

FrameState frame;

[[noreturn]] void Fatal()
{
    std::exit(1);
}

// When SDL cannot reach the display (no X server, or a connection refused for
// a moment) it falls back to drivers that draw into memory and show nothing:
// the show would play unseen and report success. Those drivers are taken only
// when SDL_VIDEODRIVER names them, as the tests do.
bool VideoDriverShowsAPicture()
{
    static const char* const kUnseenDrivers[] = {"offscreen", "dummy"};
    char name[32];
    if (SDL_VideoDriverName(name, sizeof name) == nullptr)
        return false;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked != nullptr && std::strcmp(asked, name) == 0)
        return true;
    for (const char* unseen : kUnseenDrivers) {
        if (std::strcmp(name, unseen) == 0) {
            SDL_SetError("no display to show the picture on (only SDL's %s video driver started)", name);
            return false;
        }
    }
    return true;
}

bool OpenSdl()
{
    if (!ChooseVideoDriver())
        return false;
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        ExplainVideoFailure();
        return false;
    }
    std::atexit(SDL_Quit);
    return VideoDriverShowsAPicture();
}

Uint32 VideoFlags(const FrameOptions& options)
{
    Uint32 flags = SDL_HWSURFACE | SDL_DOUBLEBUF;
    if (options.fullscreen)
        flags |= SDL_FULLSCREEN;
    return flags;
}

void HandleEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_ACTIVEEVENT:
        if (event.active.state & SDL_APPACTIVE)
            frame.active = event.active.gain != 0;
        break;
    case SDL_KEYDOWN:
        frame.keyState = SDL_GetKeyState(nullptr);
        if (event.key.keysym.sym > SDLK_UNKNOWN && event.key.keysym.sym < SDLK_LAST)
            frame.pressed[event.key.keysym.sym] = 1;
        break;
    case SDL_QUIT:
        frame.running = false;
        break;
    case SDL_VIDEORESIZE:
        ResizeViewport(event.resize.w, event.resize.h);
        break;
    default:
        break;
    }
}

// The keys' states are read once a frame: a key pressed and released between
// two reads (a short tap) would never be seen held. A key pressed in this
// pass's events counts as held for this pass, so every press acts at least
// once. Null until the first key-down, as SDL's own array.
const Uint8* KeysOfThisPass()
{
    if (frame.keyState == nullptr)
        return nullptr;
    for (int key = 0; key < SDLK_LAST; ++key)
        frame.keysSeen[key] = frame.keyState[key] | frame.pressed[key];
    return frame.keysSeen;
}

// The positions the application reads from now on: those heard when the
// picture it draws is seen, moved by the options' offset (music_time.h).
void DrawForTheMomentOfDisplay()
{
    AudioSetPictureTiming(frame.display.Delay(), frame.avOffset);
}

// Runs one application until its loop ends.
void RunApp(App& app)
{
    FrameBeginApp(app);
    for (;;) {
        FramePassResult result = FramePass(app);
        if (result == FramePassResult::Ended)
            break;
        if (result == FramePassResult::Inactive)
            SDL_WaitEvent(nullptr);
    }
    app.Cleanup();
}

}  // namespace

void FrameStartUp(const FrameOptions& options)
{
    PrepareStandardStreams();
    frame = FrameState{};
    PrepareFlips();
    if (!OpenSdl()) {
        DebugPrint("Unable to open SDL: %s\n", SDL_GetError());
        Fatal();
    }
    LoadWindowIcon();
    SDL_ShowCursor(SDL_DISABLE);
    frame.screen = SDL_SetVideoMode(kScreenWidth, kScreenHeight, kScreenDepth, VideoFlags(options));
    if (frame.screen == nullptr) {
        DebugPrint("Unable to open screen surface: %s\n", SDL_GetError());
        Fatal();
    }
    if (options.fullscreen)
        CoverTheScreen();
    WatchForLostDisplay();
    WatchShownPictures();
    SDL_WM_SetCaption(kCaption, nullptr);
    frame.lastTicks = SDL_GetTicks();
    frame.avOffset = options.avOffsetMs / 1000.0;
    BASS_Init(kAudioDevice, kAudioRate, 0, nullptr, nullptr);
    BASS_ErrorGetCode();
    DrawForTheMomentOfDisplay();
    BASS_Start();
    frame.running = true;
}

void FrameBeginApp(App& app)
{
    app.Attach(frame.screen);
    if (!app.Init()) {
        DebugPrint("App init failed: %s\n", SDL_GetError());
        Fatal();
    }
}

FramePassResult FramePass(App& app)
{
    SDL_Event event;
    std::memset(frame.pressed, 0, sizeof frame.pressed);
    while (frame.running && SDL_PollEvent(&event))
        HandleEvent(event);
    if (!frame.running)
        return FramePassResult::Ended;
    if (!frame.active)
        return FramePassResult::Inactive;
    Uint32 now = SDL_GetTicks();
    const auto read = DisplayClock::now();
    DrawForTheMomentOfDisplay();
    if (!app.Update(now - frame.lastTicks, KeysOfThisPass()))
        return FramePassResult::Ended;
    if (app.Draw(frame.screen)) {
        const auto flipCalled = DisplayClock::now();
        FlipDisplay(frame.screen);
        frame.display.OnFlip(read, flipCalled, DisplayClock::now());
    }
    for (const ShownPicture& shown : TakeShownPictures())
        frame.display.OnShown(shown.arrived, shown.seen, shown.periodsLater);
    frame.lastTicks = now;
    return FramePassResult::Ran;
}

void FrameRunSequence(App* const* apps)
{
    for (App* const* app = apps; *app != nullptr; ++app) {
        RunApp(**app);
        if (!frame.running)
            return;
    }
    frame.running = false;
}

void FrameShutDown(App* app)
{
    // What the viewer sees and hears ends first; the slower shutdown follows.
    BASS_Pause();
    HideDisplay();
    delete app;
    BASS_Free();
    SDL_Quit();
    std::exit(0);
}

void FrameMain(AppFactory createApp, const FrameOptions& options)
{
    FrameStartUp(options);
    App* app = createApp();
    App* sequence[] = {app, nullptr};
    FrameRunSequence(sequence);
    FrameShutDown(app);
}

void FrameSetActive(bool active)
{
    frame.active = active;
}

int RequestQuit()
{
    static SDL_Event quit;
    quit.type = SDL_QUIT;
    int result = SDL_PushEvent(&quit);
    if (result == -1) {
        DebugPrint("SDL_QUIT event can't be pushed: %s\n", SDL_GetError());
        Fatal();
    }
    return result;
}

void ResizeViewport(int width, int height)
{
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(width) / height, 1.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
