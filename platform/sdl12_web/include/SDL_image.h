// SDL_image 1.2's PNG loader for the browser build: libpng with the
// transformations SDL_image 1.2 asks for, into the surface it would make.
#pragma once

#include <SDL.h>

SDL_Surface* IMG_LoadPNG_RW(SDL_RWops* src);
