// Loaders that turn named entries of the executable into surfaces or a playing
// stream. A missing name or bytes that do not decode give null (or stream 0),
// silently: the show goes on without that part.
#pragma once

#include <SDL.h>

#include "platform/audio/bass.h"

// PNG entry -> new surface (RGBA images with an alpha channel, RGB without).
SDL_Surface* LoadPngResource(const char* name);
// BMP entry -> new surface.
SDL_Surface* LoadBmpResource(const char* name);
// Starts the Ogg Vorbis entry playing straight from the executable's bytes;
// returns the stream handle, 0 when it cannot be opened.
HSTREAM PlayMusicResource(const char* name, bool restart);
