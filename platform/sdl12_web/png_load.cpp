// SDL_image 1.2's PNG loading: libpng with 16-bit channels cut to 8, small
// depths unpacked, grey expanded, a single fully transparent palette entry
// (or a tRNS colour of a truecolour image) turned into a colour key, any other
// palette transparency expanded to RGBA, grey with alpha turned into RGBA; the
// surface has red in the low byte and an alpha channel when there are 4
// channels; 8-bit ones are indexed (a grey ramp for grey images).
#include <SDL_image.h>

#include <png.h>

#include <csetjmp>
#include <vector>

// The palette entries of an indexed surface, in its SDL 2 surface (surface.cpp).
int SDL12_SetPaletteColours(SDL_Surface* surface, const Uint8* rgb, int count);

namespace {

constexpr Uint32 kRed = 0x000000FF;
constexpr Uint32 kGreen = 0x0000FF00;
constexpr Uint32 kBlue = 0x00FF0000;
constexpr Uint32 kAlpha = 0xFF000000;
constexpr int kGreyLevels = 256;

void ReadFromStream(png_structp png, png_bytep out, png_size_t size)
{
    auto* stream = static_cast<SDL_RWops*>(png_get_io_ptr(png));
    if (SDL_RWread(stream, out, size, 1) != 1)
        png_error(png, "Read error");
}

// The colour key index when exactly one palette entry is transparent and the
// rest opaque; -1 otherwise.
int SingleTransparentIndex(png_bytep alphas, int count)
{
    int key = -1;
    for (int i = 0; i < count; ++i) {
        if (alphas[i] == 0) {
            if (key >= 0)
                return -1;
            key = i;
        } else if (alphas[i] != 255) {
            return -1;
        }
    }
    return key;
}

void SetGreyRamp(SDL_Surface* surface)
{
    SDL_Palette* palette = surface->format->palette;
    palette->ncolors = kGreyLevels;
    for (int i = 0; i < kGreyLevels; ++i)
        palette->colors[i] = {static_cast<Uint8>(i), static_cast<Uint8>(i), static_cast<Uint8>(i), 0};
}

// Decodes into a surface; on a libpng error longjmps back to LoadPng.
SDL_Surface* Decode(png_structp png, png_infop info, std::vector<png_bytep>& rows, SDL_Surface*& surface)
{
    png_read_info(png, info);
    png_uint_32 width, height;
    int depth, colourType, interlace;
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    png_set_strip_16(png);
    png_set_packing(png);
    if (colourType == PNG_COLOR_TYPE_GRAY)
        png_set_expand(png);
    int key = -1;
    png_color_16p transparent = nullptr;
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) {
        png_bytep alphas = nullptr;
        int count = 0;
        png_get_tRNS(png, info, &alphas, &count, &transparent);
        if (colourType == PNG_COLOR_TYPE_PALETTE) {
            key = SingleTransparentIndex(alphas, count);
            if (key < 0)
                png_set_expand(png);
        } else {
            key = 0;  // mapped below, once the surface's format is known
        }
    }
    if (colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);  // png_read_image would do it too, with a warning
    png_read_update_info(png, info);
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    int channels = png_get_channels(png, info);
    bool truecolour = colourType != PNG_COLOR_TYPE_PALETTE;  // grey too: its masks show, its pixels index a ramp
    surface = SDL_CreateRGBSurface(SDL_SWSURFACE, static_cast<int>(width), static_cast<int>(height), depth * channels,
                                   truecolour ? kRed : 0, truecolour ? kGreen : 0, truecolour ? kBlue : 0,
                                   truecolour && channels == 4 ? kAlpha : 0);
    if (surface == nullptr)
        return nullptr;
    if (key != -1) {
        Uint32 colourKey = static_cast<Uint32>(key);
        if (colourType != PNG_COLOR_TYPE_PALETTE)
            colourKey = SDL_MapRGB(surface->format, static_cast<Uint8>(transparent->red),
                                   static_cast<Uint8>(transparent->green), static_cast<Uint8>(transparent->blue));
        SDL_SetColorKey(surface, SDL_SRCCOLORKEY, colourKey);
    }
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = static_cast<png_bytep>(surface->pixels) + y * surface->pitch;
    png_read_image(png, rows.data());
    if (SDL_Palette* palette = surface->format->palette) {
        png_colorp entries = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &entries, &count);
        if (colourType == PNG_COLOR_TYPE_GRAY) {
            SetGreyRamp(surface);
        } else if (count > 0) {
            palette->ncolors = count;
            for (int i = 0; i < count; ++i)
                palette->colors[i] = {entries[i].red, entries[i].green, entries[i].blue, 0};
        }
        std::vector<Uint8> rgb;
        for (int i = 0; i < palette->ncolors; ++i)
            rgb.insert(rgb.end(), {palette->colors[i].r, palette->colors[i].g, palette->colors[i].b});
        SDL12_SetPaletteColours(surface, rgb.data(), palette->ncolors);
    }
    return surface;
}

}  // namespace

SDL_Surface* IMG_LoadPNG_RW(SDL_RWops* src)
{
    if (src == nullptr)
        return nullptr;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return nullptr;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return nullptr;
    }
    std::vector<png_bytep> rows;
    SDL_Surface* surface = nullptr;
    if (setjmp(png_jmpbuf(png)) != 0) {
        SDL_SetError("Error reading the PNG file.");
        SDL_FreeSurface(surface);
        png_destroy_read_struct(&png, &info, nullptr);
        return nullptr;
    }
    png_set_read_fn(png, src, ReadFromStream);
    SDL_Surface* image = Decode(png, info, rows, surface);
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}
