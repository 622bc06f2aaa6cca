// PNG decoding with libpng, where SDL_image is not available (Windows): the
// same transformations and the same surface for each kind of file as
// SDL_image 1.2's PNG loader, so that both builds draw the same pixels.
#include "media/png_decode.h"

#include <png.h>

#include <cstdlib>
#include <cstring>

namespace {

// Channel masks of RGB and RGBA surfaces: red in the lowest byte.
constexpr Uint32 kRedMask = 0x000000FF;
constexpr Uint32 kGreenMask = 0x0000FF00;
constexpr Uint32 kBlueMask = 0x00FF0000;
constexpr Uint32 kAlphaMask = 0xFF000000;
constexpr int kRgbaChannels = 4;
constexpr int kGreyLevels = 256;
constexpr int kNoColourKey = -1;

struct MemorySource {
    const png_byte* bytes;
    size_t size;
    size_t read;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count)
{
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    if (count > source->size - source->read)
        png_error(png, "read past the end of the data");
    std::memcpy(out, source->bytes + source->read, count);
    source->read += count;
}

[[noreturn]] void JumpOnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// What the decoding holds; it lives outside the function that sets libpng's
// error jump, so its values are still known after the jump.
struct Decoding {
    MemorySource source;
    png_structp png = nullptr;
    png_infop info = nullptr;
    SDL_Surface* surface = nullptr;
    png_bytep* rows = nullptr;
};

// A palette whose entries are all opaque but one fully transparent one keys
// that entry; any other transparency is expanded into an alpha channel.
// Returns the key index, or kNoColourKey after asking for the expansion.
int PaletteColourKey(png_structp png, png_bytep alphas, int count)
{
    int transparent = kNoColourKey;
    for (int i = 0; i < count; ++i) {
        bool secondTransparent = alphas[i] == 0 && transparent != kNoColourKey;
        if (secondTransparent || (alphas[i] != 0 && alphas[i] != 255)) {
            png_set_expand(png);
            return kNoColourKey;
        }
        if (alphas[i] == 0)
            transparent = i;
    }
    return transparent;
}

void CopyPalette(Decoding& d, int colourType)
{
    SDL_Palette* palette = d.surface->format->palette;
    if (palette == nullptr)
        return;
    if (colourType == PNG_COLOR_TYPE_GRAY) {
        palette->ncolors = kGreyLevels;
        for (int i = 0; i < kGreyLevels; ++i)
            palette->colors[i].r = palette->colors[i].g = palette->colors[i].b = static_cast<Uint8>(i);
        return;
    }
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_PLTE(d.png, d.info, &colours, &count) == 0)
        return;
    palette->ncolors = count;
    for (int i = 0; i < count; ++i) {
        palette->colors[i].r = colours[i].red;
        palette->colors[i].g = colours[i].green;
        palette->colors[i].b = colours[i].blue;
    }
}

// Reads the image into d.surface; false when libpng reports an error, with
// whatever was made so far left in `d` for the caller to free.
bool Read(Decoding& d)
{
    if (setjmp(png_jmpbuf(d.png)) != 0)
        return false;
    png_set_read_fn(d.png, &d.source, ReadFromMemory);
    png_read_info(d.png, d.info);
    png_uint_32 width, height;
    int depth, colourType;
    png_get_IHDR(d.png, d.info, &width, &height, &depth, &colourType, nullptr, nullptr, nullptr);
    png_set_strip_16(d.png);
    png_set_packing(d.png);
    if (colourType == PNG_COLOR_TYPE_GRAY)
        png_set_expand(d.png);
    int colourKey = kNoColourKey;
    png_color_16p keyColour = nullptr;
    if (png_get_valid(d.png, d.info, PNG_INFO_tRNS) != 0) {
        png_bytep alphas = nullptr;
        int count = 0;
        png_get_tRNS(d.png, d.info, &alphas, &count, &keyColour);
        colourKey = colourType == PNG_COLOR_TYPE_PALETTE ? PaletteColourKey(d.png, alphas, count) : 0;
    }
    if (colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(d.png);
    png_read_update_info(d.png, d.info);
    png_get_IHDR(d.png, d.info, &width, &height, &depth, &colourType, nullptr, nullptr, nullptr);

    int channels = png_get_channels(d.png, d.info);
    bool rgb = colourType != PNG_COLOR_TYPE_PALETTE;
    Uint32 alphaMask = rgb && channels == kRgbaChannels ? kAlphaMask : 0;
    d.surface = SDL_CreateRGBSurface(SDL_SWSURFACE, static_cast<int>(width), static_cast<int>(height),
                                     depth * channels, rgb ? kRedMask : 0, rgb ? kGreenMask : 0,
                                     rgb ? kBlueMask : 0, alphaMask);
    if (d.surface == nullptr)
        png_error(d.png, "out of memory");
    if (colourKey != kNoColourKey) {
        Uint32 key = rgb ? SDL_MapRGB(d.surface->format, static_cast<Uint8>(keyColour->red),
                                      static_cast<Uint8>(keyColour->green), static_cast<Uint8>(keyColour->blue))
                         : static_cast<Uint32>(colourKey);
        SDL_SetColorKey(d.surface, SDL_SRCCOLORKEY, key);
    }
    d.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (d.rows == nullptr)
        png_error(d.png, "out of memory");
    for (png_uint_32 y = 0; y < height; ++y)
        d.rows[y] = static_cast<png_bytep>(d.surface->pixels) + y * d.surface->pitch;
    png_read_image(d.png, d.rows);
    CopyPalette(d, colourType);
    return true;
}

}  // namespace

SDL_Surface* DecodePng(const void* bytes, size_t size)
{
    Decoding d;
    d.source = {static_cast<const png_byte*>(bytes), size, 0};
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError, IgnoreWarning);
    if (d.png == nullptr)
        return nullptr;
    d.info = png_create_info_struct(d.png);
    bool read = d.info != nullptr && Read(d);
    if (!read && d.surface != nullptr) {
        SDL_FreeSurface(d.surface);
        d.surface = nullptr;
    }
    std::free(d.rows);
    png_destroy_read_struct(&d.png, d.info != nullptr ? &d.info : nullptr, nullptr);
    return d.surface;
}

std::string PngDecoderVersion()
{
    return std::string("libpng ") + png_get_libpng_ver(nullptr);
}
