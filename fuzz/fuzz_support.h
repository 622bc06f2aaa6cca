// What every fuzz target shares: SDL on its dummy drivers, and the resource
// lookup answering with the fuzzer's bytes.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>

// Starts SDL video on the dummy driver, once per process.
void StartHeadlessVideo();

// From now on every name the loaders look up is found, with these bytes. The
// bytes must stay valid until the next call.
void ServeAsEveryResource(const uint8_t* data, size_t size);

// Stops the process with a message when a property of the program does not hold.
void Require(bool holds, const char* what);

// Whether a PNG or BMP header declares a picture larger than the fuzz targets
// take. SDL allocates and clears the whole surface before it reads a single
// row, so a header's size alone costs that much memory; the show's pictures
// are the executable's own and at most 800 x 600.
bool DeclaresHugePicture(const uint8_t* data, size_t size);

// Draws the surface onto a display-format surface, as the scenes do.
void DrawOnDisplay(SDL_Surface* image);
