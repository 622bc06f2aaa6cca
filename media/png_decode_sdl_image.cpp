// PNG decoding by SDL_image.
#include "media/png_decode.h"

#include <SDL_image.h>

SDL_Surface* DecodePng(const void* bytes, size_t size)
{
    // The stream reads the caller's bytes in place, so they must outlive the decoding.
    SDL_RWops* stream = SDL_RWFromMem(const_cast<void*>(bytes), static_cast<int>(size));
    if (stream == nullptr)
        return nullptr;
    SDL_Surface* image = IMG_LoadPNG_RW(stream);
    // The PNG loader leaves the stream open; closing it does not free the bytes.
    SDL_RWclose(stream);
    return image;
}

std::string PngDecoderVersion()
{
    // The library loaded at run time, not the headers compiled against.
    const SDL_version* version = IMG_Linked_Version();
    if (version == nullptr)
        return "SDL_image unknown";
    return "SDL_image " + std::to_string(version->major) + "." + std::to_string(version->minor) + "." +
           std::to_string(version->patch);
}
