// BMP bytes through the window icon's path: the loader, then the transparency
// mask, checked bit by bit against its definition (1 for every pixel that is
// not the palette's pure-red entry, most significant bit first).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "frame/frame.h"
#include "fuzz/fuzz_support.h"
#include "media/resources.h"

namespace {

bool MaskBit(const Uint8* mask, int i)
{
    return (mask[i / 8] >> (7 - i % 8)) & 1;
}

void CheckMask(SDL_Surface* icon, const Uint8* mask)
{
    Uint32 key = SDL_MapRGB(icon->format, 255, 0, 0);
    SDL_LockSurface(icon);
    for (int y = 0; y < icon->h; ++y) {
        const Uint8* row = static_cast<const Uint8*>(icon->pixels) + y * icon->pitch;
        for (int x = 0; x < icon->w; ++x)
            Require(MaskBit(mask, y * icon->w + x) == (row[x] != key), "mask bit of each icon pixel");
    }
    SDL_UnlockSurface(icon);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartHeadlessVideo();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (DeclaresHugePicture(data, size))
        return -1;  // not kept in the corpus
    ServeAsEveryResource(data, size);
    SDL_Surface* icon = LoadBmpResource("IDR_ICON");
    if (icon == nullptr)
        return 0;
    Uint8* mask = BuildIconMask(icon);
    bool eligible = icon->w % 8 == 0 && icon->format->palette != nullptr;
    Require((mask != nullptr) == eligible, "a mask exactly for paletted icons whose width is a multiple of 8");
    if (mask != nullptr && icon->format->BytesPerPixel == 1)
        CheckMask(icon, mask);
    std::free(mask);
    SDL_FreeSurface(icon);
    return 0;
}
