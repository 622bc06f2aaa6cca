// SDL 1.2's events for the page: display.js turns the page's key presses and
// its visibility into SDL 1.2 events through the two calls exported here; the
// key-state array changes when an event is queued, as in SDL 1.2.
#include <SDL.h>

#include <emscripten.h>

#include <cstring>
#include <deque>

#include "events.h"

namespace {

constexpr size_t kQueueLimit = 128;   // SDL 1.2's SDL_MAXEVENTS

std::deque<SDL_Event> queue;
Uint8 keyState[SDLK_LAST] = {};

bool Queue(const SDL_Event& event)
{
    if (queue.size() >= kQueueLimit)
        return false;
    queue.push_back(event);
    return true;
}

// Moves the oldest event into `event`; with a null `event` only tells
// whether one waits, leaving it queued (SDL 1.2's rule).
bool TakeOldest(SDL_Event* event)
{
    if (queue.empty())
        return false;
    if (event == nullptr)
        return true;
    *event = queue.front();
    queue.pop_front();
    return true;
}

}  // namespace

// A key `sym` (an SDLKey) pressed (down 1) or released (0); repeats of a
// held key are not passed on, as SDL 1.2 does without key repeat.
extern "C" EMSCRIPTEN_KEEPALIVE void sdl12_web_key(int sym, int down)
{
    if (sym <= SDLK_UNKNOWN || sym >= SDLK_LAST)
        return;
    Uint8 state = down != 0 ? SDL_PRESSED : SDL_RELEASED;
    if (keyState[sym] == state)
        return;
    SDL_Event event{};
    event.key.type = down != 0 ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = state;
    event.key.keysym.sym = static_cast<SDLKey>(sym);
    if (Queue(event))
        keyState[sym] = state;
}

// The page shown (1) or hidden (0): the application's activity, as a window
// restored or minimised.
extern "C" EMSCRIPTEN_KEEPALIVE void sdl12_web_visible(int visible)
{
    SDL_Event event{};
    event.active.type = SDL_ACTIVEEVENT;
    event.active.gain = visible != 0 ? 1 : 0;
    event.active.state = SDL_APPACTIVE;
    Queue(event);
}

void Sdl12WebClearEvents()
{
    queue.clear();
    std::memset(keyState, 0, sizeof keyState);
}

int SDL_PollEvent(SDL_Event* event)
{
    return TakeOldest(event) ? 1 : 0;
}

int SDL_WaitEvent(SDL_Event* event)
{
    if (TakeOldest(event))
        return 1;
    SDL_SetError("SDL_WaitEvent: a page cannot wait; no event is queued");
    return 0;
}

int SDL_PushEvent(SDL_Event* event)
{
    if (event == nullptr || !Queue(*event))
        return -1;
    return 0;
}

Uint8* SDL_GetKeyState(int* numkeys)
{
    if (numkeys != nullptr)
        *numkeys = SDLK_LAST;
    return keyState;
}
