// Runs every pixel operation the show uses on large, fixed inputs and writes
// the resulting pixels to files, so two SDL builds can be compared byte for byte.
//   blend_probe OUTDIR
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Makes test images from fixed seeds, runs them through SDL's blits, conversions and fills, and
// writes the resulting pixels to OUTDIR. Each routine builds its own surfaces, locks them while it
// writes pixels, unlocks them before the blit, then saves and frees them. A routine also starts
// its own Rng, so adding or moving one leaves the others' output unchanged. main must set this
// directory name before the first routine runs. The blend_ dumps are also read by analyze.cpp,
// which repeats their seeds and loop order.
std::string outDir;

struct Rng {  // xorshift64*, identical everywhere
    uint64_t s;
    uint32_t Next()
    {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return static_cast<uint32_t>((s * 2685821657736338717ULL) >> 32);
    }
};

// Writes the pixels without row padding, so builds that choose a different pitch still give equal
// files. Pitch, masks and flags go to the printed line instead. OUTDIR must already exist, as
// fopen does not create directories.
void Dump(const char* name, SDL_Surface* s)
{
    std::string path = outDir + "/" + name + ".raw";
    FILE* f = std::fopen(path.c_str(), "wb");
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y)
        std::fwrite(static_cast<Uint8*>(s->pixels) + y * s->pitch, s->format->BytesPerPixel, s->w, f);
    SDL_UnlockSurface(s);
    std::fclose(f);
    std::printf("%-28s %dx%d bpp=%d pitch=%d masks R%08x G%08x B%08x A%08x flags=%08x\n", name, s->w, s->h,
                s->format->BitsPerPixel, s->pitch, s->format->Rmask, s->format->Gmask, s->format->Bmask,
                s->format->Amask, s->flags);
}

// The alpha mask is zero, so the top byte of each pixel is unused and SDL treats the surface as
// having no alpha.
SDL_Surface* Screen(int w, int h)
{
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0);
}

// Both layouts keep alpha in the top byte and differ only in whether red or blue is lowest.
SDL_Surface* Rgba(int w, int h, bool redLow)
{
    if (redLow)
        return SDL_CreateRGBSurface(0, w, h, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
    return SDL_CreateRGBSurface(0, w, h, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
}

// The pitch counts bytes, so the step is taken on a byte pointer before the cast. Use it only on
// 32-bit surfaces.
Uint32* Row(SDL_Surface* s, int y)
{
    return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
}

// Exhaustive: source channel s = x, destination channel d = y (all three
// channels), one 256x256 blit per alpha, written one after the other.
void BlendExhaustive(const char* name, bool redLow)
{
    const int W = 256, H = 256;
    SDL_Surface* src = Rgba(W, H, redLow);
    SDL_Surface* dst = Screen(W, H);
    std::string path = outDir + "/" + name + ".raw";
    FILE* f = std::fopen(path.c_str(), "wb");
    // The destination is refilled for each alpha because the blit before it has overwritten the
    // values.
    for (int a = 0; a < 256; ++a) {
        SDL_LockSurface(src);
        SDL_LockSurface(dst);
        for (int d = 0; d < 256; ++d) {
            Uint32* in = Row(src, d);
            Uint32* out = Row(dst, d);
            for (int s = 0; s < 256; ++s) {
                in[s] = SDL_MapRGBA(src->format, s, s, s, a);
                out[s] = SDL_MapRGB(dst->format, d, d, d);
            }
        }
        // SDL does not blit surfaces that are locked, so both locks end before the blit and the
        // destination is locked again to be read.
        SDL_UnlockSurface(src);
        SDL_UnlockSurface(dst);
        SDL_BlitSurface(src, nullptr, dst, nullptr);
        SDL_LockSurface(dst);
        for (int y = 0; y < H; ++y)
            std::fwrite(Row(dst, y), 4, W, f);
        SDL_UnlockSurface(dst);
    }
    std::fclose(f);
    std::printf("%-28s 256 blits of 256x256\n", name);
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
}

// Random pixels, channels independent, destination with random top byte too.
void BlendRandom(const char* name, bool redLow, uint64_t seed)
{
    const int W = 1024, H = 4096;
    Rng rng{seed};
    SDL_Surface* src = Rgba(W, H, redLow);
    SDL_Surface* dst = Screen(W, H);
    SDL_LockSurface(src);
    SDL_LockSurface(dst);
    // Each pixel takes two values in turn, source then destination. CheckRandom in analyze.cpp
    // draws them in the same order.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            Row(src, y)[x] = rng.Next();
            Row(dst, y)[x] = rng.Next();
        }
    SDL_UnlockSurface(src);
    SDL_UnlockSurface(dst);
    SDL_BlitSurface(src, nullptr, dst, nullptr);
    Dump(name, dst);
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
}

// The display-format conversion of an opaque RGBA image: ConvertSurface then
// SDL_SetAlpha(0), then drawn onto the screen.
void OpaqueConvert(const char* name, bool redLow)
{
    const int W = 1024, H = 1024;
    Rng rng{7};
    SDL_Surface* src = Rgba(W, H, redLow);
    SDL_LockSurface(src);
    // Setting all the alpha mask's bits makes each pixel opaque while its colour stays random.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            Row(src, y)[x] = rng.Next() | src->format->Amask;
    SDL_UnlockSurface(src);
    SDL_Surface* screen = Screen(W, H);
    SDL_Surface* copy = SDL_ConvertSurface(src, screen->format, SDL_SWSURFACE);
    // A flag of 0 turns off alpha blending on the copy, so the blit below replaces pixels rather
    // than mixing them.
    SDL_SetAlpha(copy, 0, SDL_ALPHA_OPAQUE);
    Dump((std::string(name) + "_copy").c_str(), copy);
    // The copy covers the whole screen, so this colour can reach the dump only where the blit does
    // not simply replace it.
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 1, 2, 3));
    SDL_BlitSurface(copy, nullptr, screen, nullptr);
    Dump((std::string(name) + "_drawn").c_str(), screen);
    SDL_FreeSurface(src);
    SDL_FreeSurface(copy);
    SDL_FreeSurface(screen);
}

// 24-bit images (a BMP's layout, and an RGB PNG's) converted to the screen's
// layout; the BMP one with a colour key, drawn keyed onto a filled screen.
void Convert24(const char* name, bool redLow, bool keyed)
{
    const int W = 1000, H = 1000;
    Rng rng{11};
    // The depth is 24 bits with no alpha mask, and redLow again decides which end holds red.
    SDL_Surface* src = redLow ? SDL_CreateRGBSurface(0, W, H, 24, 0xFF, 0xFF00, 0xFF0000, 0)
                              : SDL_CreateRGBSurface(0, W, H, 24, 0xFF0000, 0xFF00, 0xFF, 0);
    SDL_LockSurface(src);
    for (int y = 0; y < H; ++y) {
        Uint8* row = static_cast<Uint8*>(src->pixels) + y * src->pitch;
        // x counts bytes, not pixels, so bytes 0, 7, 14 and so on are zeroed and a pixel gets at
        // most one forced zero. The generator advances for zeroed bytes too, which keeps the
        // sequence independent of the pattern.
        for (int x = 0; x < W * 3; ++x)
            row[x] = static_cast<Uint8>(rng.Next() & (x % 7 == 0 ? 0 : 0xFF));  // some pure-black pixels
    }
    SDL_UnlockSurface(src);
    if (keyed)
        SDL_SetColorKey(src, SDL_SRCCOLORKEY, SDL_MapRGB(src->format, 0, 0, 0));
    SDL_Surface* screen = Screen(W, H);
    Uint8 r, g, b;
    // The key is a pixel value in the source's layout. It is turned into plain r, g, b here so
    // that it can be mapped again for the copy, whose layout differs.
    SDL_GetRGB(src->format->colorkey, src->format, &r, &g, &b);
    SDL_Surface* copy = SDL_ConvertSurface(src, screen->format, SDL_SWSURFACE);
    SDL_SetAlpha(copy, 0, SDL_ALPHA_OPAQUE);
    if (keyed)
        SDL_SetColorKey(copy, SDL_SRCCOLORKEY, SDL_MapRGB(copy->format, r, g, b));
    Dump((std::string(name) + "_copy").c_str(), copy);
    // Where the copy is keyed, its black pixels are left out of the blit and this colour remains
    // in the drawn dump.
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 200, 100, 50));
    SDL_BlitSurface(copy, nullptr, screen, nullptr);
    Dump((std::string(name) + "_drawn").c_str(), screen);
    SDL_FreeSurface(src);
    SDL_FreeSurface(copy);
    SDL_FreeSurface(screen);
}

void Fills()
{
    SDL_Surface* screen = Screen(256, 256);
    Rng rng{3};
    for (int i = 0; i < 2000; ++i) {
        Uint32 v = rng.Next();
        // Corners run from -22 to 277 and sizes from 0 to 99 on a 256 x 256 surface, so some areas
        // are clipped, empty or wholly outside. Values in braces are evaluated left to right, so
        // x, y, w and h take the same random numbers with any compiler.
        SDL_Rect area = {static_cast<Sint16>(static_cast<int>(rng.Next() % 300) - 22),
                         static_cast<Sint16>(static_cast<int>(rng.Next() % 300) - 22),
                         static_cast<Uint16>(rng.Next() % 100), static_cast<Uint16>(rng.Next() % 100)};
        // The last argument is narrowed to a byte, which leaves bits 16 to 23 of v.
        SDL_FillRect(screen, &area, SDL_MapRGB(screen->format, v & 0xFF, (v >> 8) & 0xFF, v >> 16));
    }
    Dump("fill", screen);
    SDL_FreeSurface(screen);
}

// Clipped, offset blits of an RGBA image (partly off screen), as the scenes do.
void ClippedBlits()
{
    SDL_Surface* screen = Screen(800, 600);
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 30, 60, 90));
    Rng rng{5};
    SDL_Surface* img = Rgba(133, 77, true);
    SDL_LockSurface(img);
    for (int y = 0; y < img->h; ++y)
        for (int x = 0; x < img->w; ++x)
            Row(img, y)[x] = rng.Next();
    SDL_UnlockSurface(img);
    for (int i = 0; i < 300; ++i) {
        // x runs from -150 to 849 and y from -120 to 679. At x = -150 the 133-pixel image ends
        // left of the screen, so blits that draw nothing are covered too. SDL ignores the zero
        // width and height of a destination rectangle.
        SDL_Rect where = {static_cast<Sint16>(static_cast<int>(rng.Next() % 1000) - 150),
                          static_cast<Sint16>(static_cast<int>(rng.Next() % 800) - 120), 0, 0};
        SDL_BlitSurface(img, nullptr, screen, &where);
    }
    Dump("clipped", screen);
    SDL_FreeSurface(img);
    SDL_FreeSurface(screen);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: blend_probe OUTDIR\n");
        return 2;
    }
    outDir = argv[1];
    // No subsystem is needed, since the surfaces are plain memory and no window opens.
    SDL_Init(0);
    BlendExhaustive("blend_abgr_exhaustive", true);
    BlendExhaustive("blend_argb_exhaustive", false);
    // The seeds 1 and 2 are repeated in analyze.cpp's main and must change together with it.
    BlendRandom("blend_abgr_random", true, 1);
    BlendRandom("blend_argb_random", false, 2);
    OpaqueConvert("opaque_abgr", true);
    OpaqueConvert("opaque_argb", false);
    Convert24("rgb24_png", true, false);
    Convert24("bgr24_bmp_keyed", false, true);
    Fills();
    ClippedBlits();
    SDL_Quit();
    return 0;
}
