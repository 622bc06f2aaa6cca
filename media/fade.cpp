#include "media/fade.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr Uint32 kCanvasRed = 0x000000FF;
constexpr Uint32 kCanvasGreen = 0x0000FF00;
constexpr Uint32 kCanvasBlue = 0x00FF0000;
constexpr Uint32 kCanvasAlpha = 0xFF000000;

double ClampFactor(double factor)
{
    if (!(factor > 0.0))  // also NaN
        return 0.0;
    return std::min(factor, 1.0);
}

bool IsEightBitChannels(const SDL_PixelFormat* f)
{
    auto eightBitsOrNone = [](Uint32 mask, Uint8 loss) { return mask == 0 || loss == 0; };
    return f->BytesPerPixel == 4 && f->Rloss == 0 && f->Gloss == 0 && f->Bloss == 0 &&
           eightBitsOrNone(f->Amask, f->Aloss);
}

// Per-pixel copy through SDL's own mapping: the exact definition, used for the
// rare 32-bit formats whose channels are not whole bytes.
void CopyThroughMapping(SDL_Surface* dst, SDL_Surface* src, int width, int height, double factor)
{
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + y * src->pitch);
        auto* out = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + y * dst->pitch);
        for (int x = 0; x < width; ++x) {
            Uint8 r, g, b, a;
            SDL_GetRGBA(in[x], src->format, &r, &g, &b, &a);
            out[x] = SDL_MapRGBA(dst->format, r, g, b, static_cast<Uint8>(a * factor));
        }
    }
}

// The same result on byte-wide channels, by shifts and one table lookup: the
// faded alpha of each of the 256 source alphas is computed once per call.
void CopyByteChannels(SDL_Surface* dst, SDL_Surface* src, int width, int height, double factor)
{
    const SDL_PixelFormat* sf = src->format;
    const SDL_PixelFormat* df = dst->format;
    Uint32 fadedAlpha[256];
    for (int a = 0; a < 256; ++a) {
        Uint32 faded = static_cast<Uint32>(a * factor);
        fadedAlpha[a] = df->Amask != 0 ? (faded << df->Ashift) & df->Amask : 0;
    }
    bool sameColourLayout = sf->Rmask == df->Rmask && sf->Gmask == df->Gmask && sf->Bmask == df->Bmask;
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + y * src->pitch);
        auto* out = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + y * dst->pitch);
        if (sameColourLayout && sf->Amask != 0) {
            Uint32 colourMask = sf->Rmask | sf->Gmask | sf->Bmask;
            for (int x = 0; x < width; ++x) {
                Uint32 p = in[x];
                out[x] = (p & colourMask) | fadedAlpha[(p & sf->Amask) >> sf->Ashift];
            }
            continue;
        }
        for (int x = 0; x < width; ++x) {
            Uint32 p = in[x];
            Uint32 r = (p & sf->Rmask) >> sf->Rshift;
            Uint32 g = (p & sf->Gmask) >> sf->Gshift;
            Uint32 b = (p & sf->Bmask) >> sf->Bshift;
            Uint32 a = sf->Amask != 0 ? (p & sf->Amask) >> sf->Ashift : 255;
            out[x] = (r << df->Rshift) | (g << df->Gshift) | (b << df->Bshift) | fadedAlpha[a];
        }
    }
}

}  // namespace

SDL_Surface* MakeCanvas(const SDL_Surface* image)
{
    if (image == nullptr)
        return nullptr;
    return SDL_CreateRGBSurface(0, image->w, image->h, 32, kCanvasRed, kCanvasGreen, kCanvasBlue, kCanvasAlpha);
}

void FadeCopy(SDL_Surface* dst, SDL_Surface* src, double factor)
{
    if (dst == nullptr || src == nullptr || dst->format->BytesPerPixel != 4 || src->format->BytesPerPixel != 4)
        return;
    factor = ClampFactor(factor);
    int width = std::min(src->w, dst->w);
    int height = std::min(src->h, dst->h);
    if (SDL_LockSurface(dst) < 0)
        return;
    if (SDL_LockSurface(src) < 0) {
        SDL_UnlockSurface(dst);
        return;
    }
    if (IsEightBitChannels(src->format) && IsEightBitChannels(dst->format))
        CopyByteChannels(dst, src, width, height, factor);
    else
        CopyThroughMapping(dst, src, width, height, factor);
    SDL_UnlockSurface(dst);
    SDL_UnlockSurface(src);
}
