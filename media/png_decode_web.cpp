// PNG decoding in the page: the browser's SDL 1.2 layer decodes with libpng
// by SDL_image 1.2's rules (platform/sdl12_web/png_load.cpp).
#include "media/png_decode.h"

#include <SDL_image.h>

SDL_Surface* DecodePng(const void* bytes, size_t size)
{
    SDL_RWops* stream = SDL_RWFromMem(const_cast<void*>(bytes), static_cast<int>(size));
    if (stream == nullptr)
        return nullptr;
    SDL_Surface* image = IMG_LoadPNG_RW(stream);
    SDL_RWclose(stream);
    return image;
}

std::string PngDecoderVersion()
{
    return "libpng, by SDL_image 1.2's rules";
}
