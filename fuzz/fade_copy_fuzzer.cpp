// FadeCopy on surfaces of fuzzed sizes, depths, channel masks and contents,
// with any factor, checked pixel by pixel against its definition: inside the
// overlap of both surfaces each pixel of src is split with SDL_GetRGBA in the
// format of src and written with SDL_MapRGBA in the format of dst, alpha
// times the factor clamped to [0, 1] and truncated; every other byte of dst
// stays as it was; unless both are 32-bit, nothing changes at all.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "media/fade.h"

namespace {

constexpr int kMaxSide = 80;  // pixels

struct Layout {
    int depth;  // bits per pixel
    Uint32 r, g, b, a;
};

// The layouts the program meets (canvas, decoded images, the display) and the
// other ones SDL supports at each depth.
constexpr Layout kLayouts[] = {
    {32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},  // the canvas
    {32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
    {32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0},           // the display
    {32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0},
    {32, 0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF},
    {32, 0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF},
    {32, 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},  // ten bits a channel
    {32, 0, 0, 0, 0},
    {24, 0x00FF0000, 0x0000FF00, 0x000000FF, 0},
    {24, 0x000000FF, 0x0000FF00, 0x00FF0000, 0},
    {16, 0xF800, 0x07E0, 0x001F, 0},
    {16, 0x0F00, 0x00F0, 0x000F, 0xF000},
    {15, 0x7C00, 0x03E0, 0x001F, 0},
    {8, 0, 0, 0, 0},
};

double ClampedFactor(double factor)
{
    if (!(factor > 0.0))
        return 0.0;
    return std::min(factor, 1.0);
}

SDL_Surface* MakeSurface(FuzzedDataProvider& input)
{
    const Layout& layout = input.PickValueInArray(kLayouts);
    int w = input.ConsumeIntegralInRange(0, kMaxSide);
    int h = input.ConsumeIntegralInRange(0, kMaxSide);
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, layout.depth, layout.r, layout.g, layout.b, layout.a);
    if (s == nullptr)
        return nullptr;
    std::vector<Uint8> bytes = input.ConsumeBytes<Uint8>(static_cast<size_t>(s->pitch) * s->h);
    bytes.resize(static_cast<size_t>(s->pitch) * s->h, 0x5A);
    if (!bytes.empty())  // an empty surface has no pixel buffer
        std::memcpy(s->pixels, bytes.data(), bytes.size());
    return s;
}

std::vector<Uint8> PixelBytes(SDL_Surface* s)
{
    SDL_LockSurface(s);
    const auto* p = static_cast<const Uint8*>(s->pixels);
    std::vector<Uint8> bytes(p, p + static_cast<size_t>(s->pitch) * s->h);
    SDL_UnlockSurface(s);
    return bytes;
}

Uint32 Word(const std::vector<Uint8>& bytes, size_t offset)
{
    Uint32 word;
    std::memcpy(&word, bytes.data() + offset, sizeof word);
    return word;
}

// dst's bytes as FadeCopy must leave them.
std::vector<Uint8> Expected(SDL_Surface* dst, const std::vector<Uint8>& dstBefore, SDL_Surface* src,
                            const std::vector<Uint8>& srcBefore, double factor)
{
    std::vector<Uint8> expected = dstBefore;
    if (dst->format->BytesPerPixel != 4 || src->format->BytesPerPixel != 4)
        return expected;
    double f = ClampedFactor(factor);
    int w = std::min(dst->w, src->w);
    int h = std::min(dst->h, src->h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Uint8 r, g, b, a;
            SDL_GetRGBA(Word(srcBefore, static_cast<size_t>(y) * src->pitch + 4 * x), src->format, &r, &g, &b, &a);
            Uint32 out = SDL_MapRGBA(dst->format, r, g, b, static_cast<Uint8>(a * f));
            std::memcpy(expected.data() + static_cast<size_t>(y) * dst->pitch + 4 * x, &out, sizeof out);
        }
    }
    return expected;
}

double Factor(FuzzedDataProvider& input)
{
    constexpr double kSpecial[] = {0.0, 1.0, 0.5, -0.0, -1.0, 2.0, 0.2, 0.8, 1e-9, 0.999999,
                                   std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::quiet_NaN()};
    if (input.ConsumeBool())
        return input.PickValueInArray(kSpecial);
    return input.ConsumeFloatingPoint<double>();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartHeadlessVideo();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    double factor = Factor(input);
    bool inPlace = input.ConsumeIntegralInRange(0, 15) == 0;
    SDL_Surface* src = MakeSurface(input);
    SDL_Surface* dst = inPlace ? src : MakeSurface(input);
    if (src != nullptr && dst != nullptr) {
        std::vector<Uint8> srcBefore = PixelBytes(src);
        std::vector<Uint8> dstBefore = PixelBytes(dst);
        std::vector<Uint8> expected = Expected(dst, dstBefore, src, srcBefore, factor);
        FadeCopy(dst, src, factor);
        Require(PixelBytes(dst) == expected, "every byte of dst as the definition gives it");
    } else {
        FadeCopy(dst, src, factor);  // a missing surface: nothing happens
    }
    if (dst != src)
        SDL_FreeSurface(dst);
    SDL_FreeSurface(src);
    return 0;
}
