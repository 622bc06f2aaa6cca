// PNG decoding by SDL_image.
#include "media/png_decode.h"

#include <SDL_image.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kSignatureBytes = 8;
constexpr size_t kChunkLengthBytes = 4;
constexpr size_t kChunkFrameBytes = 12;  // length, type, then after the data its CRC

uint32_t BigEndian32(const unsigned char* at)
{
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
}

// Whether every chunk, up to and including IEND, ends inside the bytes.
// SDL_image's read callback ignores a short read: past the end of the bytes
// libpng goes on with whatever its buffers last held, and a truncated file
// whose image data declares a large length keeps it there for minutes.
bool ChunksEndInside(const unsigned char* bytes, size_t size)
{
    size_t at = kSignatureBytes;
    while (size >= at && size - at >= kChunkFrameBytes) {
        const size_t length = BigEndian32(bytes + at);
        if (length > size - at - kChunkFrameBytes)
            return false;
        if (std::memcmp(bytes + at + kChunkLengthBytes, "IEND", 4) == 0)
            return true;
        at += kChunkFrameBytes + length;
    }
    return false;
}

}  // namespace

SDL_Surface* DecodePng(const void* bytes, size_t size)
{
    if (!ChunksEndInside(static_cast<const unsigned char*>(bytes), size)) {
        SDL_SetError("the PNG's chunks run past its end");
        return nullptr;
    }
    SDL_RWops* stream = SDL_RWFromMem(const_cast<void*>(bytes), static_cast<int>(size));
    if (stream == nullptr)
        return nullptr;
    SDL_Surface* image = IMG_LoadPNG_RW(stream);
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
