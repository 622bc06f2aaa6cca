/* The SDL 2 calls the SDL 1.2 surface layer makes, behind plain types: the
   two interfaces share names, so only sdl2_bridge.c sees SDL 2's header. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Sdl2Surface Sdl2Surface;

typedef struct {
    int x, y, w, h;
} Sdl2Rect;

/* What the 1.2 surface mirrors of its SDL 2 surface. */
typedef struct {
    void* pixels;
    int w, h, pitch;
    uint8_t bitsPerPixel, bytesPerPixel;
    uint8_t loss[4];  /* R, G, B, A */
    uint8_t shift[4];
    uint32_t mask[4];
    int hasPalette;
} Sdl2SurfaceInfo;

/* A surface of the format named by bits per pixel and masks (all masks 0 and
   8 bits: indexed); null on failure. */
Sdl2Surface* Sdl2Create(int w, int h, int depth, uint32_t rmask, uint32_t gmask, uint32_t bmask, uint32_t amask);
void Sdl2Free(Sdl2Surface* surface);
void Sdl2Info(Sdl2Surface* surface, Sdl2SurfaceInfo* info);
int Sdl2Lock(Sdl2Surface* surface);
void Sdl2Unlock(Sdl2Surface* surface);
/* The palette's entries as r, g, b bytes into rgb (room for 256); their count,
   0 without a palette. */
int Sdl2GetPalette(Sdl2Surface* surface, uint8_t* rgb);
int Sdl2SetPalette(Sdl2Surface* surface, const uint8_t* rgb, int first, int count);
int Sdl2SetColorKey(Sdl2Surface* surface, int on, uint32_t key);
/* blend: 0 copies, 1 blends per pixel and by alphaMod. */
int Sdl2SetBlend(Sdl2Surface* surface, int blend, uint8_t alphaMod);
Sdl2Surface* Sdl2Convert(Sdl2Surface* src, int depth, uint32_t rmask, uint32_t gmask, uint32_t bmask,
                         uint32_t amask);
/* Clips like SDL_UpperBlit and writes the drawn rectangle to *dstrect. */
int Sdl2Blit(Sdl2Surface* src, const Sdl2Rect* srcrect, Sdl2Surface* dst, Sdl2Rect* dstrect);
int Sdl2Fill(Sdl2Surface* dst, const Sdl2Rect* rect, uint32_t colour);
uint32_t Sdl2MapRGBA(Sdl2Surface* surface, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void Sdl2GetRGBA(Sdl2Surface* surface, uint32_t pixel, uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a);
/* Masks -> pixel values for a format given by masks alone (no surface). */
uint32_t Sdl2MapMasks(int depth, const uint32_t mask[4], uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void Sdl2GetMasks(int depth, const uint32_t mask[4], uint32_t pixel, uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a);
Sdl2Surface* Sdl2LoadBmp(const void* bytes, int size);
const char* Sdl2Error(void);
void Sdl2SetError(const char* text);

#ifdef __cplusplus
}
#endif
