// The part of the SDL 1.2 interface the show calls, for the browser build: the
// same names, types and flag values. Surfaces, blits, fills and conversions go
// to SDL 2's own code (the code the desktop's compatibility layer blits with),
// so a frame drawn here has the desktop's pixels; they live in the module's
// memory, and the display is a memory surface the page's canvas shows once per
// flip. Events are the page's keys and its visibility. Sound is not here: the
// audio layer has its own output for the page (platform/audio/output_webaudio.cpp).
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

// The display: one memory surface of the desktop's 32-bit format that each
// flip presents on the page's canvas (Module.canvas), converted once to the
// canvas's RGBA order. SDL_Flip presents whichever surface it is given.
SDL_Surface* SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags);
SDL_Surface* SDL_GetVideoSurface();
int SDL_Flip(SDL_Surface* screen);
// "browser".
char* SDL_VideoDriverName(char* name, int maxlen);
// The caption is the page's title; the icon (with its mask, one bit per pixel,
// 1 opaque) becomes the page's icon.
void SDL_WM_SetCaption(const char* title, const char* icon);
void SDL_WM_SetIcon(SDL_Surface* icon, Uint8* mask);
#define SDL_QUERY -1
#define SDL_DISABLE 0
#define SDL_ENABLE 1
// Over the canvas; returns the state before the call.
int SDL_ShowCursor(int toggle);

// Sub-systems, errors, time.
int SDL_Init(Uint32 flags);
int SDL_InitSubSystem(Uint32 flags);
void SDL_QuitSubSystem(Uint32 flags);
void SDL_Quit();
char* SDL_GetError();
void SDL_SetError(const char* format, ...);
// Milliseconds since the module started.
Uint32 SDL_GetTicks();
int SDL_snprintf(char* text, size_t maxlen, const char* format, ...);

// Keys, with SDL 1.2's values, indexing the key-state array. The page
// delivers these and the letters and digits (their lower-case ASCII codes).
enum SDLKey {
    SDLK_UNKNOWN = 0,
    SDLK_BACKSPACE = 8,
    SDLK_TAB = 9,
    SDLK_RETURN = 13,
    SDLK_ESCAPE = 27,
    SDLK_SPACE = 32,
    SDLK_0 = 48,
    SDLK_9 = 57,
    SDLK_a = 97,
    SDLK_z = 122,
    SDLK_DELETE = 127,
    SDLK_UP = 273,
    SDLK_DOWN = 274,
    SDLK_RIGHT = 275,
    SDLK_LEFT = 276,
    SDLK_LAST = 323,
};
enum SDLMod { KMOD_NONE = 0 };

// Events, with SDL 1.2's types and layouts.
enum {
    SDL_NOEVENT = 0,
    SDL_ACTIVEEVENT = 1,
    SDL_KEYDOWN = 2,
    SDL_KEYUP = 3,
    SDL_QUIT = 12,
    SDL_VIDEORESIZE = 16,
};
#define SDL_APPMOUSEFOCUS 0x01
#define SDL_APPINPUTFOCUS 0x02
#define SDL_APPACTIVE 0x04
#define SDL_RELEASED 0
#define SDL_PRESSED 1

struct SDL_ActiveEvent {
    Uint8 type;
    Uint8 gain;   // 1 gained, 0 lost
    Uint8 state;  // SDL_APP... bits
};
struct SDL_keysym {
    Uint8 scancode;
    SDLKey sym;
    SDLMod mod;
    Uint16 unicode;
};
struct SDL_KeyboardEvent {
    Uint8 type;
    Uint8 which;
    Uint8 state;
    SDL_keysym keysym;
};
struct SDL_ResizeEvent {
    Uint8 type;
    int w, h;
};
struct SDL_QuitEvent {
    Uint8 type;
};
union SDL_Event {
    Uint8 type;
    SDL_ActiveEvent active;
    SDL_KeyboardEvent key;
    SDL_ResizeEvent resize;
    SDL_QuitEvent quit;
};

// 1 and the oldest event (taken when `event` is given), or 0 when none waits.
int SDL_PollEvent(SDL_Event* event);
// A page cannot block its thread: 1 and the oldest event (taken when `event`
// is given) if one waits, else 0 at once with an error.
int SDL_WaitEvent(SDL_Event* event);
// 0, or -1 when the queue is full.
int SDL_PushEvent(SDL_Event* event);
// The live key-state array, SDLK_LAST entries, 1 while a key is held.
Uint8* SDL_GetKeyState(int* numkeys);
