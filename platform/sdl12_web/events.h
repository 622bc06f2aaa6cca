// The event queue of the SDL 1.2 layer, fed by the page (display.js).
#pragma once

// Empties the queue and releases every key: SDL_Quit.
void Sdl12WebClearEvents();
