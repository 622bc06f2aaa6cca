// The part of the SDL 1.2 interface the show calls, for the browser build: the
// same names, types and flag values, implemented over SDL 2's surfaces and
// blitters (the same code the desktop's compatibility layer blits with), so a
// frame drawn here has the desktop's pixels. Surfaces live in the module's
// memory; nothing here touches a canvas. Audio and events are the page's.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

typedef uint8_t Uint8;
typedef int8_t Sint8;
typedef uint16_t Uint16;
typedef int16_t Sint16;
typedef uint32_t Uint32;
typedef int32_t Sint32;

// Surface flags, with SDL 1.2's values.
#define SDL_SWSURFACE 0x00000000
#define SDL_HWSURFACE 0x00000001
#define SDL_SRCCOLORKEY 0x00001000
#define SDL_RLEACCEL 0x00004000
#define SDL_SRCALPHA 0x00010000
#define SDL_PREALLOC 0x01000000
#define SDL_DOUBLEBUF 0x40000000
#define SDL_FULLSCREEN 0x80000000
#define SDL_ALPHA_OPAQUE 255
#define SDL_ALPHA_TRANSPARENT 0

#define SDL_INIT_TIMER 0x00000001
#define SDL_INIT_AUDIO 0x00000010
#define SDL_INIT_VIDEO 0x00000020

struct SDL_Rect {
    Sint16 x, y;
    Uint16 w, h;
};

struct SDL_Color {
    Uint8 r, g, b, unused;
};

struct SDL_Palette {
    int ncolors;
    SDL_Color* colors;
};

struct SDL_PixelFormat {
    SDL_Palette* palette;
    Uint8 BitsPerPixel;
    Uint8 BytesPerPixel;
    Uint8 Rloss, Gloss, Bloss, Aloss;
    Uint8 Rshift, Gshift, Bshift, Ashift;
    Uint32 Rmask, Gmask, Bmask, Amask;
    Uint32 colorkey;  // when the surface has SDL_SRCCOLORKEY
    Uint8 alpha;      // per-surface alpha
};

struct SDL_Surface {
    Uint32 flags;
    SDL_PixelFormat* format;
    int w, h;
    Uint16 pitch;
    void* pixels;
    int offset;
    void* hwdata;  // the SDL 2 surface behind this one
    SDL_Rect clip_rect;
    Uint32 unused1;
    Uint32 locked;
    void* map;
    unsigned int format_version;
    int refcount;
};

#define SDL_MUSTLOCK(surface) (((surface)->flags & SDL_RLEACCEL) != 0)

// Surfaces.
SDL_Surface* SDL_CreateRGBSurface(Uint32 flags, int width, int height, int depth, Uint32 Rmask, Uint32 Gmask,
                                  Uint32 Bmask, Uint32 Amask);
void SDL_FreeSurface(SDL_Surface* surface);
int SDL_LockSurface(SDL_Surface* surface);
void SDL_UnlockSurface(SDL_Surface* surface);
int SDL_SetColorKey(SDL_Surface* surface, Uint32 flag, Uint32 key);
int SDL_SetAlpha(SDL_Surface* surface, Uint32 flag, Uint8 alpha);
SDL_Surface* SDL_ConvertSurface(SDL_Surface* src, SDL_PixelFormat* fmt, Uint32 flags);
int SDL_UpperBlit(SDL_Surface* src, SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect);
#define SDL_BlitSurface SDL_UpperBlit
int SDL_FillRect(SDL_Surface* dst, SDL_Rect* dstrect, Uint32 color);
Uint32 SDL_MapRGB(const SDL_PixelFormat* format, Uint8 r, Uint8 g, Uint8 b);
Uint32 SDL_MapRGBA(const SDL_PixelFormat* format, Uint8 r, Uint8 g, Uint8 b, Uint8 a);
void SDL_GetRGB(Uint32 pixel, const SDL_PixelFormat* format, Uint8* r, Uint8* g, Uint8* b);
void SDL_GetRGBA(Uint32 pixel, const SDL_PixelFormat* format, Uint8* r, Uint8* g, Uint8* b, Uint8* a);

// Memory streams and the BMP loader.
struct SDL_RWops;
SDL_RWops* SDL_RWFromMem(void* mem, int size);
int SDL_RWclose(SDL_RWops* context);
// Reads up to `count` bytes; the number read.
size_t SDL_RWread(SDL_RWops* context, void* out, size_t size, size_t count);
SDL_Surface* SDL_LoadBMP_RW(SDL_RWops* src, int freesrc);

// The display: one 800 x 600 memory surface the page presents after each flip.
SDL_Surface* SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags);
SDL_Surface* SDL_GetVideoSurface();
int SDL_Flip(SDL_Surface* screen);

// Sub-systems, errors, time.
int SDL_Init(Uint32 flags);
int SDL_InitSubSystem(Uint32 flags);
void SDL_QuitSubSystem(Uint32 flags);
void SDL_Quit();
char* SDL_GetError();
void SDL_SetError(const char* format, ...);
Uint32 SDL_GetTicks();
int SDL_snprintf(char* text, size_t maxlen, const char* format, ...);

// Audio: no device here (the page's Web Audio output stands in), so opening
// fails and the audio stand-in falls back to its other outputs.
#define AUDIO_S16LSB 0x8010
#define AUDIO_S16SYS AUDIO_S16LSB
struct SDL_AudioSpec {
    int freq;
    Uint16 format;
    Uint8 channels;
    Uint8 silence;
    Uint16 samples;
    Uint16 padding;
    Uint32 size;
    void (*callback)(void* userdata, Uint8* stream, int len);
    void* userdata;
};
int SDL_OpenAudio(SDL_AudioSpec* desired, SDL_AudioSpec* obtained);
void SDL_PauseAudio(int pause_on);
void SDL_CloseAudio();

// Keys, with SDL 1.2's values, indexing the key-state array.
enum SDLKey {
    SDLK_RETURN = 13,
    SDLK_ESCAPE = 27,
    SDLK_SPACE = 32,
    SDLK_LAST = 323,
};

// Events: the page delivers its own; the type is here for the frame's signatures.
enum { SDL_NOEVENT = 0, SDL_ACTIVEEVENT, SDL_KEYDOWN, SDL_KEYUP, SDL_QUIT = 12, SDL_VIDEORESIZE = 16 };
union SDL_Event {
    Uint8 type;
    Uint8 padding[32];
};
