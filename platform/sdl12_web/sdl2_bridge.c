/*
 * Runs surface work on SDL 2 for callers that see only opaque handles, plain structs and integers,
 * which keeps SDL 2's types, whose names clash with SDL 1.2's, inside this C unit. A handle is the
 * SDL 2 surface pointer itself, cast both ways, so it carries no state of its own. Calls either
 * act on such a surface or build a temporary format from channel masks; failures come back as SDL
 * 2's own results, with the text in Sdl2Error.
 */
#include "sdl2_bridge.h"

#include <SDL2/SDL.h>

static SDL_Surface* Real(Sdl2Surface* surface)
{
    return (SDL_Surface*)surface;
}

Sdl2Surface* Sdl2Create(int w, int h, int depth, uint32_t rmask, uint32_t gmask, uint32_t bmask, uint32_t amask)
{
    return (Sdl2Surface*)SDL_CreateRGBSurface(0, w, h, depth, rmask, gmask, bmask, amask);
}

void Sdl2Free(Sdl2Surface* surface)
{
    SDL_FreeSurface(Real(surface));
}

/* Fills a snapshot: the pixels pointer is borrowed from the surface and must not be used after
   Sdl2Free. The surface must not be null, as its format is read at once. */
void Sdl2Info(Sdl2Surface* surface, Sdl2SurfaceInfo* info)
{
    const SDL_Surface* s = Real(surface);
    const SDL_PixelFormat* f = s->format;
    info->pixels = s->pixels;
    info->w = s->w;
    info->h = s->h;
    info->pitch = s->pitch;
    info->bitsPerPixel = f->BitsPerPixel;
    info->bytesPerPixel = f->BytesPerPixel;
    info->loss[0] = f->Rloss, info->loss[1] = f->Gloss, info->loss[2] = f->Bloss, info->loss[3] = f->Aloss;
    info->shift[0] = f->Rshift, info->shift[1] = f->Gshift, info->shift[2] = f->Bshift, info->shift[3] = f->Ashift;
    info->mask[0] = f->Rmask, info->mask[1] = f->Gmask, info->mask[2] = f->Bmask, info->mask[3] = f->Amask;
    info->hasPalette = f->palette != NULL;
}

int Sdl2Lock(Sdl2Surface* surface)
{
    return SDL_LockSurface(Real(surface));
}

void Sdl2Unlock(Sdl2Surface* surface)
{
    SDL_UnlockSurface(Real(surface));
}

/* Writes three bytes per entry, so entry 2 lands in rgb[6] to rgb[8]; a full palette needs 768
   bytes. Returns the number of entries written, 0 without a palette. */
int Sdl2GetPalette(Sdl2Surface* surface, uint8_t* rgb)
{
    const SDL_Palette* palette = Real(surface)->format->palette;
    if (palette == NULL)
        return 0;
    for (int i = 0; i < palette->ncolors && i < 256; ++i) {
        rgb[3 * i] = palette->colors[i].r;
        rgb[3 * i + 1] = palette->colors[i].g;
        rgb[3 * i + 2] = palette->colors[i].b;
    }
    return palette->ncolors < 256 ? palette->ncolors : 256;
}

/* The first triple in rgb goes to palette entry `first`, not to entry 0. SDL 2 also reports an
   error when the range runs past the palette's end. */
int Sdl2SetPalette(Sdl2Surface* surface, const uint8_t* rgb, int first, int count)
{
    SDL_Palette* palette = Real(surface)->format->palette;
    if (palette == NULL)
        return -1;
    SDL_Color colours[256];
    if (count > 256)
        count = 256;
    for (int i = 0; i < count; ++i) {
        colours[i].r = rgb[3 * i];
        colours[i].g = rgb[3 * i + 1];
        colours[i].b = rgb[3 * i + 2];
        /* SDL 2 palette entries carry an alpha that the three-byte input lacks. */
        colours[i].a = SDL_ALPHA_OPAQUE;
    }
    return SDL_SetPaletteColors(palette, colours, first, count);
}

int Sdl2SetColorKey(Sdl2Surface* surface, int on, uint32_t key)
{
    return SDL_SetColorKey(Real(surface), on ? SDL_TRUE : SDL_FALSE, key);
}

int Sdl2SetBlend(Sdl2Surface* surface, int blend, uint8_t alphaMod)
{
    if (SDL_SetSurfaceAlphaMod(Real(surface), alphaMod) < 0)
        return -1;
    return SDL_SetSurfaceBlendMode(Real(surface), blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
}

/* Returns a new surface that the caller must free; src stays as it is. */
Sdl2Surface* Sdl2Convert(Sdl2Surface* src, int depth, uint32_t rmask, uint32_t gmask, uint32_t bmask, uint32_t amask)
{
    Uint32 format = SDL_MasksToPixelFormatEnum(depth, rmask, gmask, bmask, amask);
    if (format == SDL_PIXELFORMAT_UNKNOWN) {
        SDL_SetError("Unknown pixel format");
        return NULL;
    }
    return (Sdl2Surface*)SDL_ConvertSurfaceFormat(Real(src), format, 0);
}

int Sdl2Blit(Sdl2Surface* src, const Sdl2Rect* srcrect, Sdl2Surface* dst, Sdl2Rect* dstrect)
{
    SDL_Rect from;
    SDL_Rect to = {0, 0, 0, 0};
    if (srcrect != NULL)
        from = (SDL_Rect){srcrect->x, srcrect->y, srcrect->w, srcrect->h};
    if (dstrect != NULL)
        to = (SDL_Rect){dstrect->x, dstrect->y, dstrect->w, dstrect->h};
    /* SDL 2 writes the clipped area into `to`, and the caller gets it back: a 10-wide source
       placed at x = -4 on an unclipped surface returns x = 0, w = 6. `from` is a copy, so srcrect
       never changes. */
    int result = SDL_UpperBlit(Real(src), srcrect != NULL ? &from : NULL, Real(dst), dstrect != NULL ? &to : NULL);
    if (dstrect != NULL)
        *dstrect = (Sdl2Rect){to.x, to.y, to.w, to.h};
    return result;
}

int Sdl2Fill(Sdl2Surface* dst, const Sdl2Rect* rect, uint32_t colour)
{
    if (rect == NULL)
        return SDL_FillRect(Real(dst), NULL, colour);
    /* SDL 2 clips internally and leaves the rectangle alone, so nothing is copied back, unlike in
       Sdl2Blit. */
    SDL_Rect area = {rect->x, rect->y, rect->w, rect->h};
    return SDL_FillRect(Real(dst), &area, colour);
}

/* On an indexed surface the result is the index of the nearest palette entry, so it depends on the
   palette set at that moment. */
uint32_t Sdl2MapRGBA(Sdl2Surface* surface, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return SDL_MapRGBA(Real(surface)->format, r, g, b, a);
}

void Sdl2GetRGBA(Sdl2Surface* surface, uint32_t pixel, uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a)
{
    SDL_GetRGBA(pixel, Real(surface)->format, r, g, b, a);
}

/* The caller releases a non-null result with SDL_FreeFormat. Null also covers masks that match no
   SDL 2 format. */
static SDL_PixelFormat* FormatOf(int depth, const uint32_t mask[4])
{
    Uint32 format = SDL_MasksToPixelFormatEnum(depth, mask[0], mask[1], mask[2], mask[3]);
    return format != SDL_PIXELFORMAT_UNKNOWN ? SDL_AllocFormat(format) : NULL;
}

/* With masks FF0000, FF00, FF and 0 at depth 32, the colour 12, 34, 56 (hex) gives 00123456. */
uint32_t Sdl2MapMasks(int depth, const uint32_t mask[4], uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    SDL_PixelFormat* format = FormatOf(depth, mask);
    if (format == NULL)
        return 0;
    uint32_t pixel = SDL_MapRGBA(format, r, g, b, a);
    SDL_FreeFormat(format);
    return pixel;
}

void Sdl2GetMasks(int depth, const uint32_t mask[4], uint32_t pixel, uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a)
{
    SDL_PixelFormat* format = FormatOf(depth, mask);
    if (format == NULL) {
        *r = *g = *b = 0;
        *a = SDL_ALPHA_OPAQUE;
        return;
    }
    SDL_GetRGBA(pixel, format, r, g, b, a);
    SDL_FreeFormat(format);
}

Sdl2Surface* Sdl2LoadBmp(const void* bytes, int size)
{
    /* The 1 makes SDL close the stream, even on failure; the bytes stay the caller's. */
    return (Sdl2Surface*)SDL_LoadBMP_RW(SDL_RWFromConstMem(bytes, size), 1);
}

const char* Sdl2Error(void)
{
    return SDL_GetError();
}

void Sdl2SetError(const char* text)
{
    /* The "%s" keeps percent signs in the text from being read as conversions. */
    SDL_SetError("%s", text);
}
