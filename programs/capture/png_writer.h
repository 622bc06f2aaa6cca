// Frames out as pictures: 8-bit RGB PNGs through libpng, byte-identical for
// identical pixels (no time stamp or other varying chunk is written).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "programs/capture/output_file.h"

// One row of a 32-bit surface as packed R, G, B bytes.
void SurfaceRowToRgb(SDL_Surface* surface, int y, uint8_t* rgb);
// Writes the surface (32 bits per pixel) as an RGB PNG into `out` and gives
// the file its name. On failure returns false, discards the file and says why
// in `error` (one line, without the path).
bool WritePng(SDL_Surface* surface, OutputFile& out, std::string& error);
// The same into a new file at `path`: there complete, or not there at all.
bool WritePng(SDL_Surface* surface, const std::string& path, std::string& error);
