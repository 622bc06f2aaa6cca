// The application interface the frame drives. The frame calls Attach and Init
// once, then Update and Draw on every pass of its loop, and Cleanup at the end.
#pragma once

#include <SDL.h>

class App {
public:
    // Called once before Init with the display surface; the result is ignored.
    virtual bool Attach(SDL_Surface* screen) = 0;
    // Prepares to run; false is fatal.
    virtual bool Init() = 0;
    // Called once after the application's loop ends.
    virtual void Cleanup() = 0;
    // Advances by elapsedMs (milliseconds since the previous Update). keyState
    // is null until the first key-down, then SDL's live key-state array.
    // False ends this application's loop.
    virtual bool Update(Uint32 elapsedMs, const Uint8* keyState) = 0;
    // Renders one frame onto screen; true asks the frame to flip the display.
    virtual bool Draw(SDL_Surface* screen) = 0;

    virtual ~App() = default;
};
