// PNG bytes through the image loader, and what the scenes then do with an
// image: a canvas, a fade into it, drawing both.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "media/fade.h"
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
    SDL_Surface* image = LoadPngResource("IDR_KRUMLO");
    if (image == nullptr)
        return 0;
    SDL_Surface* canvas = MakeCanvas(image);
    FadeCopy(canvas, image, 0.5);
    DrawOnDisplay(image);
    if (canvas != nullptr)
        DrawOnDisplay(canvas);
    SDL_FreeSurface(canvas);
    SDL_FreeSurface(image);
    return 0;
}
