// Loaders that turn named entries of the executable into surfaces or a playing
// stream. A missing name or bytes that do not decode give null (or stream 0),
// silently: the show goes on without that part.
#pragma once

#include <SDL.h>

#include <cstddef>

#include "platform/audio/bass.h"

// An entry's bytes, valid for the life of the process; size 0 and null bytes
// when there is no such entry.
struct ResourceBytes {
    const void* bytes;
    size_t size;
};
ResourceBytes ReadResource(const char* name);

// PNG entry -> new surface (RGBA images with an alpha channel, RGB without).
SDL_Surface* LoadPngResource(const char* name);
// BMP entry -> new surface.
SDL_Surface* LoadBmpResource(const char* name);
// Starts the Ogg Vorbis entry playing straight from the executable's bytes;
// returns the stream handle, 0 when it cannot be opened.
HSTREAM PlayMusicResource(const char* name, bool restart);
