// BMP bytes through the image loader, then the credits scene's treatment of an
// animation frame: the pure-red colour key and drawing.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "media/resources.h"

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
    SDL_Surface* image = LoadBmpResource("IDR_GLIMMO1");
    if (image == nullptr)
        return 0;
    DrawOnDisplay(image);
    SDL_SetColorKey(image, SDL_SRCCOLORKEY, SDL_MapRGB(image->format, 255, 0, 0));
    DrawOnDisplay(image);
    SDL_FreeSurface(image);
    return 0;
}
