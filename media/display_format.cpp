#include "media/display_format.h"

namespace {

constexpr int kDisplayDepth = kScreenDepth;
// The display's pixel layout when no video mode is set (offline capture,
// tests): what SDL_SetVideoMode gives for 32 bits per pixel.
constexpr Uint32 kDisplayRed = 0x00FF0000;
constexpr Uint32 kDisplayGreen = 0x0000FF00;
constexpr Uint32 kDisplayBlue = 0x000000FF;

// The display's format without alpha: the video surface's when a 32-bit video
// mode is set, otherwise the usual 32-bit layout.
SDL_PixelFormat DisplayFormat()
{
    const SDL_Surface* screen = SDL_GetVideoSurface();
    if (screen != nullptr && screen->format->BitsPerPixel == kDisplayDepth && screen->format->Amask == 0)
        return *screen->format;
    SDL_PixelFormat format{};
    format.BitsPerPixel = kDisplayDepth;
    format.BytesPerPixel = kDisplayDepth / 8;
    format.Rmask = kDisplayRed;
    format.Gmask = kDisplayGreen;
    format.Bmask = kDisplayBlue;
    format.Rshift = 16;
    format.Gshift = 8;
    format.Bshift = 0;
    format.alpha = SDL_ALPHA_OPAQUE;
    return format;
}

bool IsDisplayFormat(const SDL_PixelFormat* f, const SDL_PixelFormat& display)
{
    return f->BitsPerPixel == display.BitsPerPixel && f->Rmask == display.Rmask && f->Gmask == display.Gmask &&
           f->Bmask == display.Bmask && f->Amask == 0;
}

// A copy of `image` in the display's format, drawn without blending: its
// colours copied exactly, alpha (all 255 where there is any) dropped.
SDL_Surface* OpaqueCopy(SDL_Surface* image, SDL_PixelFormat& display)
{
    SDL_Surface* copy = SDL_ConvertSurface(image, &display, SDL_SWSURFACE);
    if (copy != nullptr)
        SDL_SetAlpha(copy, 0, SDL_ALPHA_OPAQUE);  // a kept SDL_SRCALPHA would blend at full cost
    return copy;
}

SDL_Surface* Replace(SDL_Surface* image, SDL_Surface* converted)
{
    if (converted == nullptr)
        return image;
    SDL_FreeSurface(image);
    return converted;
}

}  // namespace

SDL_Surface* MakeDisplaySurface(int w, int h)
{
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, kDisplayDepth, kDisplayRed, kDisplayGreen, kDisplayBlue, 0);
}

bool IsOpaqueEverywhere(SDL_Surface* image)
{
    const SDL_PixelFormat* f = image->format;
    if (f->BytesPerPixel != 4 || f->Amask == 0)
        return false;
    if (SDL_LockSurface(image) < 0)
        return false;
    bool opaque = true;
    for (int y = 0; y < image->h && opaque; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(image->pixels) + y * image->pitch);
        Uint32 all = f->Amask;
        for (int x = 0; x < image->w; ++x)
            all &= row[x];
        opaque = all == f->Amask;
    }
    SDL_UnlockSurface(image);
    return opaque;
}

SDL_Surface* ConvertForDisplay(SDL_Surface* image)
{
    if (image == nullptr)
        return nullptr;
    SDL_PixelFormat display = DisplayFormat();
    const SDL_PixelFormat* f = image->format;
    if ((image->flags & SDL_SRCCOLORKEY) != 0) {
        if (IsDisplayFormat(f, display) || f->Amask != 0)
            return image;
        Uint8 r, g, b;
        SDL_GetRGB(f->colorkey, f, &r, &g, &b);
        SDL_Surface* keyed = OpaqueCopy(image, display);
        if (keyed != nullptr)
            SDL_SetColorKey(keyed, SDL_SRCCOLORKEY, SDL_MapRGB(keyed->format, r, g, b));
        return Replace(image, keyed);
    }
    if (f->Amask != 0 && !IsOpaqueEverywhere(image))
        return image;
    if (IsDisplayFormat(f, display) && (image->flags & SDL_SRCALPHA) == 0)
        return image;
    return Replace(image, OpaqueCopy(image, display));
}
