// SDL 1.2's display for the page: the video surface is a memory surface in the
// desktop's 32-bit format; each flip converts it once to the canvas's RGBA
// order and hands it to display.js, which puts on the page's canvas the rows
// that differ from the last picture put (the whole picture when the canvas
// may have lost it). The window's caption, icon and cursor are the page's
// title, icon and the cursor over the canvas. Nothing here reads a canvas back.
#include <SDL.h>
#include <wasm_simd128.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "events.h"

extern "C" {
// display.js
void sdl12_web_present(const void* rgba, int width, int height, int firstRow, int rows);
void sdl12_web_set_title(const char* title);
void sdl12_web_set_icon(const void* rgba, int width, int height);
void sdl12_web_show_cursor(int shown);
void sdl12_web_listen(int on);
}

namespace {

constexpr char kDriverName[] = "browser";
constexpr int kTrueColourBits = 32;
constexpr Uint32 kOpaque = 0xFF000000;   // alpha of an RGBA pixel read as a little-endian word
constexpr int kMaskBitsPerByte = 8;

SDL_Surface* videoSurface = nullptr;
std::vector<Uint32> canvasPixels;   // RGBA, row after row: the last picture put on the canvas
bool cursorShown = true;

// One pixel of a 32-bit surface as the canvas's RGBA bytes (red first in memory).
Uint32 CanvasPixel(Uint32 pixel, const SDL_PixelFormat& f)
{
    Uint32 r = (pixel >> f.Rshift) & 0xFF;
    Uint32 g = (pixel >> f.Gshift) & 0xFF;
    Uint32 b = (pixel >> f.Bshift) & 0xFF;
    return kOpaque | (b << 16) | (g << 8) | r;
}

bool IsDisplayFormat(const SDL_PixelFormat& f)
{
    return f.Rmask == 0x00FF0000 && f.Gmask == 0x0000FF00 && f.Bmask == 0x000000FF;
}

// The display's format (0x00RRGGBB) to the canvas's over the last picture's
// row in `out`, four pixels at a time (WebAssembly SIMD: this file is compiled
// with -msimd128): red and blue change places, alpha becomes opaque. Per
// pixel, it would be the frame's largest cost after drawing. Returns whether
// the row differs from the last picture's; the comparison reads the bytes the
// store would bring into the cache anyway.
bool ConvertDisplayRow(const Uint32* row, int width, Uint32* out)
{
    const v128_t opaque = wasm_i32x4_splat(static_cast<int32_t>(kOpaque));
    v128_t differs = wasm_i32x4_splat(0);
    int x = 0;
    for (; x + 3 < width; x += 4) {
        v128_t four = wasm_v128_load(row + x);
        four = wasm_v128_or(wasm_i8x16_shuffle(four, four, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15),
                            opaque);
        differs = wasm_v128_or(differs, wasm_v128_xor(four, wasm_v128_load(out + x)));
        wasm_v128_store(out + x, four);
    }
    bool changed = wasm_v128_any_true(differs);
    for (; x < width; ++x) {
        Uint32 pixel = kOpaque | ((row[x] & 0xFF) << 16) | (row[x] & 0xFF00) | ((row[x] >> 16) & 0xFF);
        changed = changed || out[x] != pixel;
        out[x] = pixel;
    }
    return changed;
}

// Any other 32-bit format to the canvas's, pixel by pixel, the same way.
bool ConvertRow(const Uint32* row, int width, const SDL_PixelFormat& format, Uint32* out)
{
    bool changed = false;
    for (int x = 0; x < width; ++x) {
        Uint32 pixel = CanvasPixel(row[x], format);
        changed = changed || out[x] != pixel;
        out[x] = pixel;
    }
    return changed;
}

// The icon's pixel at (x, y) through its format (indexed or truecolour),
// transparent where the mask's bit is 0.
Uint32 IconPixel(SDL_Surface* icon, const Uint8* mask, int x, int y)
{
    const Uint8* row = static_cast<const Uint8*>(icon->pixels) + y * icon->pitch;
    Uint32 value = icon->format->BytesPerPixel == 1 ? row[x] : reinterpret_cast<const Uint32*>(row)[x];
    Uint8 r, g, b;
    SDL_GetRGB(value, icon->format, &r, &g, &b);
    int bit = y * icon->w + x;
    bool opaque = (mask[bit / kMaskBitsPerByte] & (0x80 >> (bit % kMaskBitsPerByte))) != 0;
    return (opaque ? kOpaque : 0) | (Uint32{b} << 16) | (Uint32{g} << 8) | r;
}

}  // namespace

SDL_Surface* SDL_SetVideoMode(int width, int height, int, Uint32)
{
    SDL_FreeSurface(videoSurface);
    videoSurface = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, kTrueColourBits, 0x00FF0000, 0x0000FF00,
                                        0x000000FF, 0);
    if (videoSurface != nullptr)
        sdl12_web_listen(1);
    return videoSurface;
}

SDL_Surface* SDL_GetVideoSurface()
{
    return videoSurface;
}

int SDL_Flip(SDL_Surface* screen)
{
    if (screen == nullptr || screen->format->BitsPerPixel != kTrueColourBits) {
        SDL_SetError("SDL_Flip: only 32-bit surfaces are shown on the page");
        return -1;
    }
    canvasPixels.resize(static_cast<size_t>(screen->w) * screen->h);
    const SDL_PixelFormat& format = *screen->format;
    bool displayFormat = IsDisplayFormat(format);
    int firstChanged = screen->h;
    int lastChanged = -1;
    for (int y = 0; y < screen->h; ++y) {
        const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(screen->pixels) + y * screen->pitch);
        Uint32* out = canvasPixels.data() + static_cast<size_t>(y) * screen->w;
        bool changed = displayFormat ? ConvertDisplayRow(row, screen->w, out) : ConvertRow(row, screen->w, format, out);
        if (changed) {
            firstChanged = std::min(firstChanged, y);
            lastChanged = y;
        }
    }
    int changedRows = lastChanged < 0 ? 0 : lastChanged + 1 - firstChanged;
    sdl12_web_present(canvasPixels.data(), screen->w, screen->h, changedRows > 0 ? firstChanged : 0, changedRows);
    return 0;
}

char* SDL_VideoDriverName(char* name, int maxlen)
{
    if (name == nullptr || maxlen <= 0)
        return nullptr;
    std::snprintf(name, static_cast<size_t>(maxlen), "%s", kDriverName);
    return name;
}

void SDL_WM_SetCaption(const char* title, const char*)
{
    if (title != nullptr)
        sdl12_web_set_title(title);
}

void SDL_WM_SetIcon(SDL_Surface* icon, Uint8* mask)
{
    if (icon == nullptr || mask == nullptr || icon->w % kMaskBitsPerByte != 0)
        return;
    if (icon->format->BytesPerPixel != 1 && icon->format->BytesPerPixel != 4)
        return;
    std::vector<Uint32> rgba;
    rgba.reserve(static_cast<size_t>(icon->w) * icon->h);
    SDL_LockSurface(icon);
    for (int y = 0; y < icon->h; ++y) {
        for (int x = 0; x < icon->w; ++x)
            rgba.push_back(IconPixel(icon, mask, x, y));
    }
    SDL_UnlockSurface(icon);
    sdl12_web_set_icon(rgba.data(), icon->w, icon->h);
}

int SDL_ShowCursor(int toggle)
{
    int before = cursorShown ? SDL_ENABLE : SDL_DISABLE;
    if (toggle == SDL_ENABLE || toggle == SDL_DISABLE) {
        cursorShown = toggle == SDL_ENABLE;
        sdl12_web_show_cursor(cursorShown ? 1 : 0);
    }
    return before;
}

int SDL_Init(Uint32 flags)
{
    return SDL_InitSubSystem(flags);
}

// Video and timers are always there; nothing else is.
int SDL_InitSubSystem(Uint32 flags)
{
    if ((flags & ~(SDL_INIT_VIDEO | SDL_INIT_TIMER)) != 0) {
        SDL_SetError("The browser build has only SDL's video and timers");
        return -1;
    }
    return 0;
}

void SDL_QuitSubSystem(Uint32) {}

void SDL_Quit()
{
    sdl12_web_listen(0);
    Sdl12WebClearEvents();
    SDL_FreeSurface(videoSurface);
    videoSurface = nullptr;
}
