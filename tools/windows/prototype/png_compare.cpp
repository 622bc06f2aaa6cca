// For every PNG named in resources.rc: decodes it with SDL_image (Linux) and/or
// with DecodePng, prints each surface's format and a hash of its pixels.
//   png_compare RESOURCES_DIR
#include <SDL.h>
#ifdef HAVE_SDL_IMAGE
#include <SDL_image.h>
#endif
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "png_decode.h"

// Prints one line per decoder for each PNG resource, so that two decoders or two builds can be
// compared by eye or with a text diff. main reads the resource script, loads each file whole and
// passes the bytes to the decoders. Describe reports a surface's layout and calls Hash for its
// pixels.
static uint64_t Hash(SDL_Surface* s)
{
    // Each byte is mixed in by xor and then a wrapping multiply, so the order of bytes matters.
    // Row padding is left out because its contents are not part of the image.
    uint64_t h = 1469598103934665603ULL;
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        const Uint8* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w * s->format->BytesPerPixel; ++x)
            h = (h ^ row[x]) * 1099511628211ULL;
    }
    SDL_UnlockSurface(s);
    return h;
}

// pal is -1 for a surface without a palette. For a palette surface the hash covers the indices,
// not the colours they stand for.
static void Describe(const char* who, const std::string& name, SDL_Surface* s)
{
    if (!s) { std::printf("%-10s %-28s null\n", who, name.c_str()); return; }
    std::printf("%-10s %-28s %4dx%-4d bpp=%d pitch=%d R%08x G%08x B%08x A%08x flags=%08x key=%08x alpha=%d pal=%d hash=%016llx\n",
        who, name.c_str(), s->w, s->h, s->format->BitsPerPixel, s->pitch, s->format->Rmask, s->format->Gmask,
        s->format->Bmask, s->format->Amask, s->flags, s->format->colorkey, s->format->alpha,
        s->format->palette ? s->format->palette->ncolors : -1, (unsigned long long)Hash(s));
}

int main(int argc, char** argv)
{
    SDL_Init(0);
    std::string dir = argv[1];
    std::ifstream rc(dir + "/resources.rc");
    std::string line;
    while (std::getline(rc, line)) {
        std::istringstream in(line);
        std::string name, type, file;
        in >> name >> type >> file;
        // Lines with fewer than three words leave type or file empty and are skipped here as well.
        if (type != "RCDATA" || file.find(".png") == std::string::npos) continue;
        // Drops the quotes around the name: the 7 characters of "a.png" with its quotes become the
        // 5 within. Reading by words means a file name can't contain spaces.
        file = file.substr(1, file.size() - 2);
        std::ifstream f(dir + "/" + file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
#ifdef HAVE_SDL_IMAGE
        SDL_Surface* a = IMG_LoadPNG_RW(SDL_RWFromConstMem(bytes.data(), bytes.size()));
        Describe("SDL_image", name, a);
        if (a) SDL_FreeSurface(a);
#endif
        SDL_Surface* b = DecodePng(bytes.data(), bytes.size());
        Describe("libpng", name, b);
        if (b) SDL_FreeSurface(b);
        // a truncated copy must give null
        SDL_Surface* c = DecodePng(bytes.data(), bytes.size() / 2);
        if (c) { std::printf("TRUNCATED %s decoded!\n", name.c_str()); SDL_FreeSurface(c); }
    }
    SDL_Quit();
    return 0;
}
