/*
 * Declares the in-memory PNG decoder, which gives null on failure.
 */
#pragma once
#include <SDL.h>
#include <cstddef>
SDL_Surface* DecodePng(const void* bytes, size_t size);
