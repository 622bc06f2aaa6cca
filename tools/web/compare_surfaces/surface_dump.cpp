// Loads each file given (PNG through IMG_LoadPNG_RW, BMP through
// SDL_LoadBMP_RW, from memory as the show does) and prints what the surface
// is, then the same for its ConvertForDisplay copy: size, bits per pixel,
// masks, the SDL_SRCALPHA and SDL_SRCCOLORKEY flags, the key, the palette and
// a hash of the pixel bytes. Built natively and for WebAssembly: the two
// outputs must be equal line for line.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "media/display_format.h"
#include "media/fade.h"

namespace {

Uint32 Fnv(Uint32 hash, const Uint8* bytes, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}

void Describe(const char* what, SDL_Surface* s)
{
    if (s == nullptr) {
        std::printf("  %s: null\n", what);
        return;
    }
    const SDL_PixelFormat* f = s->format;
    Uint32 hash = 2166136261u;
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y)
        hash = Fnv(hash, static_cast<const Uint8*>(s->pixels) + y * s->pitch, static_cast<size_t>(s->w) * f->BytesPerPixel);
    SDL_UnlockSurface(s);
    Uint32 paletteHash = 0;
    int colours = 0;
    if (f->palette != nullptr) {
        colours = f->palette->ncolors;
        paletteHash = 2166136261u;
        for (int i = 0; i < colours; ++i) {
            const Uint8 rgb[3] = {f->palette->colors[i].r, f->palette->colors[i].g, f->palette->colors[i].b};
            paletteHash = Fnv(paletteHash, rgb, 3);
        }
    }
    std::printf("  %s: %dx%d %d bpp R %08x G %08x B %08x A %08x srcalpha %d alpha %d colorkey %s %08x palette %d %08x pixels %08x\n",
                what, s->w, s->h, f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, f->Amask,
                (s->flags & SDL_SRCALPHA) != 0, f->alpha, (s->flags & SDL_SRCCOLORKEY) != 0 ? "on" : "off",
                (s->flags & SDL_SRCCOLORKEY) != 0 ? f->colorkey : 0, colours, paletteHash, hash);
}

// Blits `image` at (1, 1) onto a 12 x 8 display-format screen striped in two
// colours and prints a hash of the screen's colours.
void DescribeBlit(const char* what, SDL_Surface* image)
{
    if (image == nullptr)
        return;
    SDL_Surface* screen = SDL_CreateRGBSurface(SDL_SWSURFACE, 12, 8, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0);
    for (int y = 0; y < 8; ++y) {
        SDL_Rect row = {0, static_cast<Sint16>(y), 12, 1};
        SDL_FillRect(screen, &row, SDL_MapRGB(screen->format, y * 30, 200 - y * 20, 77));
    }
    SDL_Rect where = {1, 1, 0, 0};
    SDL_BlitSurface(image, nullptr, screen, &where);
    Uint32 hash = 2166136261u;
    for (int y = 0; y < 8; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(screen->pixels) + y * screen->pitch);
        for (int x = 0; x < 12; ++x) {
            Uint8 rgb[3];
            SDL_GetRGB(row[x], screen->format, &rgb[0], &rgb[1], &rgb[2]);
            hash = Fnv(hash, rgb, 3);
        }
    }
    std::printf("  %s blit: clipped to %dx%d at %d,%d, screen %08x\n", what, where.w, where.h, where.x, where.y, hash);
    SDL_FreeSurface(screen);
}

std::vector<Uint8> Read(const char* path)
{
    std::vector<Uint8> bytes;
    FILE* in = std::fopen(path, "rb");
    if (in == nullptr)
        return bytes;
    Uint8 block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, in)) > 0)
        bytes.insert(bytes.end(), block, block + n);
    std::fclose(in);
    return bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::vector<Uint8> bytes = Read(argv[i]);
        const char* name = std::strrchr(argv[i], '/') != nullptr ? std::strrchr(argv[i], '/') + 1 : argv[i];
        std::printf("%s\n", name);
        SDL_RWops* stream = SDL_RWFromMem(bytes.data(), static_cast<int>(bytes.size()));
        bool png = std::strstr(name, ".png") != nullptr;
        SDL_Surface* image = png ? IMG_LoadPNG_RW(stream) : SDL_LoadBMP_RW(stream, 0);
        SDL_RWclose(stream);
        Describe("loaded", image);
        DescribeBlit("loaded", image);
        if (image != nullptr && !png) {
            // As the credits frames: keyed before conversion.
            SDL_SetColorKey(image, SDL_SRCCOLORKEY, SDL_MapRGB(image->format, 0, 255, 0));
            Describe("keyed", image);
        }
        SDL_Surface* shown = ConvertForDisplay(image);
        Describe("display", shown);
        DescribeBlit("display", shown);
        for (double factor : {0.37, 0.8125}) {
            SDL_Surface* canvas = MakeCanvas(shown);
            FadeCopy(canvas, shown, factor);
            DescribeBlit(factor < 0.5 ? "faded 0.37" : "faded 0.8125", canvas);
            SDL_FreeSurface(canvas);
        }
        // A canvas in the display's own channel order: the one per-pixel
        // alpha blit for which x86 SDL2 picks an MMX blitter (same masks).
        if (shown != nullptr) {
            SDL_Surface* canvas = SDL_CreateRGBSurface(0, shown->w, shown->h, 32, 0x00FF0000, 0x0000FF00, 0x000000FF,
                                                       0xFF000000);
            FadeCopy(canvas, shown, 0.37);
            DescribeBlit("display-order canvas 0.37", canvas);
            SDL_FreeSurface(canvas);
        }
        SDL_FreeSurface(shown);
    }
    return 0;
}
