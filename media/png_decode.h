// PNG bytes -> a new SDL surface, by the platform's decoder: SDL_image where
// the system has it (png_decode_sdl_image.cpp), libpng itself where it does
// not (png_decode_libpng.cpp, Windows), the page's own layer in the browser
// (png_decode_web.cpp). All give the same surfaces, those of
// SDL_image 1.2: 8-bit channels with red in the lowest byte; RGBA and
// grey-with-alpha files 32 bits with an alpha mask (and SDL_SRCALPHA), RGB
// files 24 bits, palette and grey files 8 bits with their palette; a single
// fully transparent colour becomes the colour key.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <string>

// Null when the bytes do not decode.
SDL_Surface* DecodePng(const void* bytes, size_t size);

// The decoder as loaded, name and version: "SDL_image 1.2.12", "libpng 1.6.39".
std::string PngDecoderVersion();
