// The program's frame: starts video and audio, opens the display, runs
// applications pass by pass and shuts everything down. It knows the
// application only through App; the program hands it one.
#pragma once

#include <SDL.h>

#include "frame/app.h"

// How the display is opened, and when the pictures are drawn for.
struct FrameOptions {
    bool fullscreen = true;
    // Milliseconds by which each picture is drawn for a later moment of the
    // sound than the one heard when it is seen (negative: an earlier one),
    // for a sound path or display whose delay the system reports wrongly.
    int avOffsetMs = 0;
};

// Creates the application the frame runs; null when it cannot, and the frame
// then shuts down at once.
using AppFactory = App* (*)();

// Start-up, the application's loop on this thread until it ends, shutdown.
// Never returns: exits with status 0, or 1 on a fatal failure.
[[noreturn]] void FrameMain(AppFactory createApp, const FrameOptions& options = {});

// Start-up up to and including the audio device; exits with status 1 when SDL
// or the display cannot be opened. The frame's state starts afresh.
void FrameStartUp(const FrameOptions& options = {});
// Attaches the application and initialises it; exits with status 1 when Init fails.
void FrameBeginApp(App& app);

enum class FramePassResult {
    Ran,       // the application updated (and drew, and the display flipped)
    Inactive,  // not active: nothing to do until the next event
    Ended,     // the application's loop is over (Update returned false, or a quit event)
};
// One pass of the application's loop: handles every waiting event; then,
// unless a quit event came, when the application is active, updates it and,
// if Update returns true, draws it and flips the display. A host that calls
// back once per display frame drives the application with this alone.
// The positions the application reads during the pass are those heard when
// its picture will be seen (frame/display_timing.h), less the offset of the
// options.
FramePassResult FramePass(App& app);
// Runs each application of the null-terminated sequence in turn, waiting for
// events while one is inactive; returns when the sequence ends or a quit event
// arrives.
void FrameRunSequence(App* const* apps);
// Deletes the application, frees audio and SDL, exits with status 0.
[[noreturn]] void FrameShutDown(App* app);

// Whether the application is active: it gates updates and drawing.
// Activation events write it, and an application may set it in Init.
void FrameSetActive(bool active);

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
