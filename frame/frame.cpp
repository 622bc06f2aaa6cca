#include "frame/frame.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/debug_print.h"
#include "platform/audio/bass.h"
#include "show/show.h"

FrameState frameState;

namespace {

constexpr const char* kCaption = "Krumlo - VORNAK";
constexpr int kAudioDevice = 1;       // the default output
constexpr DWORD kAudioRate = 44100;   // Hz

[[noreturn]] void Fatal()
{
    std::exit(1);
}

// Flips wait for the display only with this setting of the SDL 1.2 layer;
// without it the loop would spin. A value the user set is kept.
void AskForPacedFlips()
{
    setenv("SDL12COMPAT_SYNC_TO_VBLANK", "1", 0);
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
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        return false;
    std::atexit(SDL_Quit);
    return VideoDriverShowsAPicture();
}

void RunApp(App* app)
{
    app->Attach(frameState.screen);
    if (!app->Init()) {
        DebugPrint("App init failed: %s\n", SDL_GetError());
        Fatal();
    }
    frameState.appOk = true;
    while (frameState.running) {
        SDL_Event event;
        if (SDL_PollEvent(&event)) {
            FrameHandleEvent(event);
        } else if (frameState.active) {
            Uint32 now = SDL_GetTicks();
            frameState.appOk = app->Update(now - frameState.lastTicks, frameState.keyState);
            if (!frameState.appOk)
                break;
            if (app->Draw(frameState.screen))
                SDL_Flip(frameState.screen);
            frameState.lastTicks = now;
        } else {
            SDL_WaitEvent(nullptr);
        }
        if (!frameState.appOk)
            break;
    }
    app->Cleanup();
}

}  // namespace

void FrameStartUp()
{
    frameState.screen = nullptr;
    AskForPacedFlips();
    if (!OpenSdl()) {
        DebugPrint("Unable to open SDL: %s\n", SDL_GetError());
        Fatal();
    }
    LoadWindowIcon();
    SDL_ShowCursor(SDL_DISABLE);
    frameState.screen = SDL_SetVideoMode(kScreenWidth, kScreenHeight, kScreenDepth,
                                         SDL_HWSURFACE | SDL_DOUBLEBUF | SDL_FULLSCREEN);
    if (frameState.screen == nullptr) {
        DebugPrint("Unable to open screen surface: %s\n", SDL_GetError());
        Fatal();
    }
    SDL_WM_SetCaption(kCaption, nullptr);
    frameState.lastTicks = SDL_GetTicks();
    BASS_Init(kAudioDevice, kAudioRate, 0, nullptr, nullptr);
    BASS_ErrorGetCode();
    BASS_Start();
}

void FrameRunSequence(App* const* apps)
{
    for (App* const* app = apps; *app != nullptr; ++app) {
        RunApp(*app);
        if (!frameState.running)
            return;
    }
    frameState.running = false;
}

void FrameHandleEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_ACTIVEEVENT:
        if (event.active.state & SDL_APPACTIVE)
            frameState.active = event.active.gain != 0;
        break;
    case SDL_KEYDOWN:
        frameState.keyState = SDL_GetKeyState(nullptr);
        break;
    case SDL_QUIT:
        frameState.running = false;
        break;
    case SDL_VIDEORESIZE:
        ResizeViewport(event.resize.w, event.resize.h);
        break;
    default:
        break;
    }
}

void FrameShutDown(App* app)
{
    delete app;
    BASS_Free();
    SDL_Quit();
    std::exit(0);
}

void FrameMain(int, char**)
{
    FrameStartUp();
    App* show = new (std::nothrow) Show;
    App* sequence[] = {show, nullptr};
    frameState.running = true;
    FrameRunSequence(sequence);
    FrameShutDown(show);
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
