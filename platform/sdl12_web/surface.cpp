// SDL 1.2's surface calls over SDL 2: each 1.2 surface mirrors one SDL 2
// surface (pixels, pitch, format) and keeps the 1.2 flags, colour key and
// alpha; blits, fills and conversions are SDL 2's own, as on the desktop.
// Also the memory streams and the error text.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

#include "sdl2_bridge.h"

namespace {

constexpr int kPaletteSize = 256;

struct Surface12 {
    SDL_Surface surface;
    SDL_PixelFormat format;
    SDL_Palette palette;
    SDL_Color colours[kPaletteSize];
    Sdl2Surface* real;
    // Masks asked for an indexed surface, which SDL 1.2's format still shows.
    Uint32 askedMasks[4];
    // Entries the image loader gave the palette (SDL 1.2 shows that count,
    // whatever room the palette has); -1: the SDL 2 palette's own count.
    int givenColours = -1;
};

// Which SDL 2 surface a 1.2 format belongs to (formats made by the caller,
// such as a target format for a conversion, belong to none).
std::unordered_map<const SDL_PixelFormat*, Sdl2Surface*> ownerOfFormat;

Surface12* Of(SDL_Surface* surface)
{
    return reinterpret_cast<Surface12*>(surface);
}

Sdl2Surface* Real(SDL_Surface* surface)
{
    return Of(surface)->real;
}

void Mirror(Surface12* s)
{
    Sdl2SurfaceInfo info;
    Sdl2Info(s->real, &info);
    s->surface.w = info.w;
    s->surface.h = info.h;
    s->surface.pitch = static_cast<Uint16>(info.pitch);
    s->surface.pixels = info.pixels;
    SDL_PixelFormat& f = s->format;
    f.BitsPerPixel = info.bitsPerPixel;
    f.BytesPerPixel = info.bytesPerPixel;
    f.Rloss = info.loss[0], f.Gloss = info.loss[1], f.Bloss = info.loss[2], f.Aloss = info.loss[3];
    f.Rshift = info.shift[0], f.Gshift = info.shift[1], f.Bshift = info.shift[2], f.Ashift = info.shift[3];
    f.Rmask = info.mask[0], f.Gmask = info.mask[1], f.Bmask = info.mask[2], f.Amask = info.mask[3];
    f.palette = info.hasPalette ? &s->palette : nullptr;
    if (info.hasPalette) {
        f.Rmask = s->askedMasks[0], f.Gmask = s->askedMasks[1], f.Bmask = s->askedMasks[2], f.Amask = s->askedMasks[3];
        Uint8 rgb[kPaletteSize * 3];
        int count = Sdl2GetPalette(s->real, rgb);
        for (int i = 0; i < count; ++i)
            s->colours[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], 0};
        s->palette.ncolors = s->givenColours >= 0 ? s->givenColours : count;
    }
}

// A 1.2 surface around `real`, as SDL 1.2 creates one: per-pixel alpha on
// when the format has an alpha channel, no colour key.
SDL_Surface* Wrap(Sdl2Surface* real, const Uint32 askedMasks[4] = nullptr)
{
    if (real == nullptr)
        return nullptr;
    auto* s = new (std::nothrow) Surface12{};
    if (s == nullptr) {
        Sdl2Free(real);
        Sdl2SetError("Out of memory");
        return nullptr;
    }
    s->real = real;
    if (askedMasks != nullptr)
        std::memcpy(s->askedMasks, askedMasks, sizeof s->askedMasks);
    s->surface.format = &s->format;
    s->surface.hwdata = real;
    s->surface.refcount = 1;
    s->palette.colors = s->colours;
    s->palette.ncolors = kPaletteSize;
    s->format.alpha = SDL_ALPHA_OPAQUE;
    Mirror(s);
    s->surface.clip_rect = {0, 0, static_cast<Uint16>(s->surface.w), static_cast<Uint16>(s->surface.h)};
    ownerOfFormat[&s->format] = real;
    SDL_SetAlpha(&s->surface, s->format.Amask != 0 ? SDL_SRCALPHA : 0, SDL_ALPHA_OPAQUE);
    return &s->surface;
}

void Masks(const SDL_PixelFormat* f, Uint32 mask[4])
{
    mask[0] = f->Rmask, mask[1] = f->Gmask, mask[2] = f->Bmask, mask[3] = f->Amask;
}

Sdl2Surface* OwnerOf(const SDL_PixelFormat* format)
{
    auto found = ownerOfFormat.find(format);
    return found != ownerOfFormat.end() ? found->second : nullptr;
}

bool ToRect(const SDL_Rect* in, Sdl2Rect* out)
{
    if (in == nullptr)
        return false;
    *out = {in->x, in->y, in->w, in->h};
    return true;
}

SDL_Rect FromRect(const Sdl2Rect& r)
{
    return {static_cast<Sint16>(r.x), static_cast<Sint16>(r.y), static_cast<Uint16>(r.w), static_cast<Uint16>(r.h)};
}

char errorText[256] = "";

}  // namespace

// Depths of 8 bits and less are always indexed, whatever masks are given.
SDL_Surface* SDL_CreateRGBSurface(Uint32, int width, int height, int depth, Uint32 Rmask, Uint32 Gmask, Uint32 Bmask,
                                  Uint32 Amask)
{
    if (depth <= 8) {
        const Uint32 asked[4] = {Rmask, Gmask, Bmask, Amask};
        return Wrap(Sdl2Create(width, height, depth, 0, 0, 0, 0), asked);
    }
    return Wrap(Sdl2Create(width, height, depth, Rmask, Gmask, Bmask, Amask));
}

void SDL_FreeSurface(SDL_Surface* surface)
{
    if (surface == nullptr || --surface->refcount > 0)
        return;
    Surface12* s = Of(surface);
    ownerOfFormat.erase(&s->format);
    Sdl2Free(s->real);
    delete s;
}

int SDL_LockSurface(SDL_Surface* surface)
{
    if (Sdl2Lock(Real(surface)) < 0)
        return -1;
    ++surface->locked;
    Mirror(Of(surface));
    return 0;
}

void SDL_UnlockSurface(SDL_Surface* surface)
{
    if (surface->locked == 0)
        return;
    --surface->locked;
    Sdl2Unlock(Real(surface));
}

int SDL_SetColorKey(SDL_Surface* surface, Uint32 flag, Uint32 key)
{
    bool on = (flag & SDL_SRCCOLORKEY) != 0;
    if (Sdl2SetColorKey(Real(surface), on ? 1 : 0, key) < 0)
        return -1;
    if (on) {
        surface->flags |= SDL_SRCCOLORKEY;
        surface->format->colorkey = key;
    } else {
        surface->flags &= ~SDL_SRCCOLORKEY;
        surface->format->colorkey = 0;
    }
    return 0;
}

// SDL 1.2: with SDL_SRCALPHA a surface with an alpha channel blends by it
// (the per-surface value is ignored), one without blends by the per-surface
// value; without it the surface is copied.
int SDL_SetAlpha(SDL_Surface* surface, Uint32 flag, Uint8 alpha)
{
    bool blend = (flag & SDL_SRCALPHA) != 0;
    bool perPixel = surface->format->Amask != 0;
    Uint8 modulation = blend && !perPixel ? alpha : SDL_ALPHA_OPAQUE;
    if (Sdl2SetBlend(Real(surface), blend ? 1 : 0, modulation) < 0)
        return -1;
    if (blend) {
        surface->flags |= SDL_SRCALPHA;
        surface->format->alpha = alpha;
    } else {
        surface->flags &= ~SDL_SRCALPHA;
        surface->format->alpha = SDL_ALPHA_OPAQUE;
    }
    return 0;
}

// SDL 1.2: the colours are copied (never blended); the copy keeps the colour
// key (mapped to its format) and the source's SDL_SRCALPHA and alpha.
SDL_Surface* SDL_ConvertSurface(SDL_Surface* src, SDL_PixelFormat* fmt, Uint32 flags)
{
    if (src == nullptr || fmt == nullptr)
        return nullptr;
    SDL_Surface* copy = Wrap(Sdl2Convert(Real(src), fmt->BitsPerPixel, fmt->Rmask, fmt->Gmask, fmt->Bmask, fmt->Amask));
    if (copy == nullptr)
        return nullptr;
    bool keyed = (src->flags & SDL_SRCCOLORKEY) != 0 && !((flags & SDL_SRCCOLORKEY) == 0 && fmt->Amask != 0);
    if (keyed) {
        Uint8 r, g, b;
        SDL_GetRGB(src->format->colorkey, src->format, &r, &g, &b);
        SDL_SetColorKey(copy, SDL_SRCCOLORKEY, SDL_MapRGB(copy->format, r, g, b));
    } else {
        SDL_SetColorKey(copy, 0, 0);
    }
    SDL_SetAlpha(copy, src->flags & SDL_SRCALPHA, src->format->alpha);
    return copy;
}

int SDL_UpperBlit(SDL_Surface* src, SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect)
{
    if (src == nullptr || dst == nullptr) {
        Sdl2SetError("SDL_UpperBlit: passed a NULL surface");
        return -1;
    }
    Sdl2Rect from, to;
    bool hasFrom = ToRect(srcrect, &from);
    bool hasTo = ToRect(dstrect, &to);
    int result = Sdl2Blit(Real(src), hasFrom ? &from : nullptr, Real(dst), hasTo ? &to : nullptr);
    if (hasTo)
        *dstrect = FromRect(to);
    return result;
}

int SDL_FillRect(SDL_Surface* dst, SDL_Rect* dstrect, Uint32 color)
{
    Sdl2Rect area;
    bool hasArea = ToRect(dstrect, &area);
    return Sdl2Fill(Real(dst), hasArea ? &area : nullptr, color);
}

Uint32 SDL_MapRGBA(const SDL_PixelFormat* format, Uint8 r, Uint8 g, Uint8 b, Uint8 a)
{
    if (Sdl2Surface* owner = OwnerOf(format))
        return Sdl2MapRGBA(owner, r, g, b, a);
    Uint32 mask[4];
    Masks(format, mask);
    return Sdl2MapMasks(format->BitsPerPixel, mask, r, g, b, a);
}

Uint32 SDL_MapRGB(const SDL_PixelFormat* format, Uint8 r, Uint8 g, Uint8 b)
{
    return SDL_MapRGBA(format, r, g, b, SDL_ALPHA_OPAQUE);
}

void SDL_GetRGBA(Uint32 pixel, const SDL_PixelFormat* format, Uint8* r, Uint8* g, Uint8* b, Uint8* a)
{
    if (Sdl2Surface* owner = OwnerOf(format)) {
        Sdl2GetRGBA(owner, pixel, r, g, b, a);
        return;
    }
    Uint32 mask[4];
    Masks(format, mask);
    Sdl2GetMasks(format->BitsPerPixel, mask, pixel, r, g, b, a);
}

void SDL_GetRGB(Uint32 pixel, const SDL_PixelFormat* format, Uint8* r, Uint8* g, Uint8* b)
{
    Uint8 a;
    SDL_GetRGBA(pixel, format, r, g, b, &a);
}

// Memory streams.
struct SDL_RWops {
    const Uint8* base;
    int size;
    int position;
};

SDL_RWops* SDL_RWFromMem(void* mem, int size)
{
    if (mem == nullptr || size < 0) {
        Sdl2SetError("SDL_RWFromMem: no memory given");
        return nullptr;
    }
    return new (std::nothrow) SDL_RWops{static_cast<const Uint8*>(mem), size, 0};
}

int SDL_RWclose(SDL_RWops* context)
{
    delete context;
    return 0;
}

size_t SDL_RWread(SDL_RWops* context, void* out, size_t size, size_t count)
{
    if (size == 0)
        return 0;
    size_t left = static_cast<size_t>(context->size - context->position);
    size_t whole = count < left / size ? count : left / size;
    std::memcpy(out, context->base + context->position, whole * size);
    context->position += static_cast<int>(whole * size);
    return whole;
}

SDL_Surface* SDL_LoadBMP_RW(SDL_RWops* src, int freesrc)
{
    if (src == nullptr)
        return nullptr;
    SDL_Surface* image = Wrap(Sdl2LoadBmp(src->base + src->position, src->size - src->position));
    if (freesrc != 0)
        SDL_RWclose(src);
    return image;
}

char* SDL_GetError()
{
    std::snprintf(errorText, sizeof errorText, "%s", Sdl2Error());
    return errorText;
}

void SDL_SetError(const char* format, ...)
{
    char text[sizeof errorText];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Sdl2SetError(text);
}

int SDL_snprintf(char* text, size_t maxlen, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = std::vsnprintf(text, maxlen, format, args);
    va_end(args);
    return result;
}

// For the PNG loader: the palette entries of an indexed surface.
int SDL12_SetPaletteColours(SDL_Surface* surface, const Uint8* rgb, int count)
{
    int result = Sdl2SetPalette(Real(surface), rgb, 0, count);
    Of(surface)->givenColours = count;
    Mirror(Of(surface));
    return result;
}
