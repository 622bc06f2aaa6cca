// The program's frame: starts video and audio, opens the display, runs the
// applications in an event loop and shuts everything down.
#pragma once

#include <SDL.h>

#include "frame/app.h"

constexpr int kScreenWidth = 800;   // pixels
constexpr int kScreenHeight = 600;  // pixels
constexpr int kScreenDepth = 32;    // bits per pixel

// Frame state, one instance for the process.
struct FrameState {
    SDL_Surface* screen = nullptr;     // the display, null until the video mode is set
    bool active = false;               // gates Update and Draw
    bool running = false;              // cleared by a quit event
    bool appOk = false;                // result of the last Update
    const Uint8* keyState = nullptr;   // null until the first key-down
    Uint32 lastTicks = 0;              // SDL_GetTicks() of the previous Update, ms
};

extern FrameState frameState;

// The program's entry; the arguments are ignored. Never returns.
[[noreturn]] void FrameMain(int argc, char** argv);

// Start-up up to and including the audio device; exits with status 1 when
// SDL or the display cannot be opened.
void FrameStartUp();
// Runs each application of the null-terminated sequence in turn; returns when
// the sequence ends or a quit event arrives.
void FrameRunSequence(App* const* apps);
// Handles one event by the frame's event table.
void FrameHandleEvent(const SDL_Event& event);
// Deletes the application, frees audio and SDL, exits with status 0.
[[noreturn]] void FrameShutDown(App* app);

// Asks the event loop to end the program; exits with status 1 if it cannot.
int RequestQuit();
// Resets the GL viewport and projection after a resize.
void ResizeViewport(int width, int height);
// Loads IDR_ICON and sets it as the window icon with its transparency mask;
// returns the icon or null. The icon and its mask live until the process ends.
SDL_Surface* LoadWindowIcon();
// The window icon's mask: one bit per pixel, most significant bit first, 1 for
// opaque and 0 for pixels of the pure-red key colour. Reports and returns null
// when the icon cannot have one (width not a multiple of 8, no palette, no
// memory). The caller frees the mask with free().
Uint8* BuildIconMask(SDL_Surface* icon);
