// PNG bytes -> SDL surface with libpng, giving the surfaces SDL_image 1.2 gives:
// 8-bit channels, red in the lowest byte, 32 bits with alpha for RGBA (and grey
// + alpha) files, 24 bits for RGB ones, 8-bit palette surfaces for palette
// files; a single transparent colour becomes the surface's colour key.
#include "png_decode.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace {

// Decodes a PNG held in memory straight into the pixels of a new SDL surface. ReadBytes hands
// libpng the caller's bytes through a Reader that lives on DecodePng's stack. DecodePng first
// chooses the conversions, then asks libpng for the resulting format, creates a matching surface
// and reads the rows into it. An error at any step after setjmp goes through Fail, which jumps
// back into DecodePng to free everything and return null. On success the caller owns the surface.
struct Reader {
    const png_byte* bytes;
    size_t size;
    size_t at;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t count)
{
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    // Comparing with what is left, rather than adding count to at, can't overflow. png_error does
    // not return, so a truncated file never reaches the copy.
    if (count > r->size - r->at)
        png_error(png, "Read error");
    std::memcpy(out, r->bytes + r->at, count);
    r->at += count;
}

// Replaces libpng's default handler, which would print warnings to standard error.
void Quiet(png_structp, png_const_charp)
{
}

// libpng requires that an error handler does not return. The 1 makes setjmp take its error branch.
[[noreturn]] void Fail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

}  // namespace

SDL_Surface* DecodePng(const void* bytes, size_t size)
{
    Reader reader{static_cast<const png_byte*>(bytes), size, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
    if (png == nullptr)
        return nullptr;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return nullptr;
    }
    // Set after setjmp and read again after a jump back; without volatile its value there would be
    // indeterminate.
    SDL_Surface* volatile surface = nullptr;
    std::vector<png_bytep> rows;
    // The first pass returns 0 and goes on. It has to come before the read calls below, since
    // their errors land here.
    if (setjmp(png_jmpbuf(png))) {
        if (surface != nullptr)
            SDL_FreeSurface(surface);
        png_destroy_read_struct(&png, &info, nullptr);
        return nullptr;
    }
    png_set_read_fn(png, &reader, ReadBytes);
    png_read_info(png, info);
    png_uint_32 width, height;
    int depth, colourType, interlace;
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    png_set_strip_16(png);
    // Gives 1, 2 and 4-bit samples a byte each without changing their values, which is right for
    // palette indices.
    png_set_packing(png);
    // Grey levels must be scaled as well as unpacked: white in a 1-bit file is 1 and has to become
    // 255.
    if (colourType == PNG_COLOR_TYPE_GRAY)
        png_set_expand(png);
    int key = -1;
    png_color_16p keyColour = nullptr;
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        int count;
        png_bytep alphas;
        png_get_tRNS(png, info, &alphas, &count, &keyColour);
        if (colourType == PNG_COLOR_TYPE_PALETTE) {
            // One fully transparent entry and the rest opaque: a colour key.
            int transparent = -1;
            int i = 0;
            // Alphas of 255, 0, 255 reach the end with transparent = 1, so index 1 becomes the
            // key. A second 0, or a value such as 128, stops the loop early and the palette is
            // expanded to colours with alpha instead. If all are 255, key stays -1 and none is
            // set.
            for (; i < count; ++i) {
                if (alphas[i] == 0) {
                    if (transparent >= 0)
                        break;
                    transparent = i;
                } else if (alphas[i] != 255) {
                    break;
                }
            }
            if (i == count)
                key = transparent;
            else
                png_set_expand(png);
        } else {
            // Only marks that a key exists. Its real value needs the surface's format and is
            // worked out further down.
            key = 0;
        }
    }
    if (colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Applies the conversions to info, so the header values read next describe the output rows,
    // not the file. An expanded palette image, for one, no longer reports a palette type.
    png_read_update_info(png, info);
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    int channels = png_get_channels(png, info);
    Uint32 rmask = 0, gmask = 0, bmask = 0, amask = 0;
    if (colourType != PNG_COLOR_TYPE_PALETTE) {
        rmask = 0x000000FF;
        gmask = 0x0000FF00;
        bmask = 0x00FF0000;
        amask = channels == 4 ? 0xFF000000 : 0;
    }
    // The depth follows from the converted rows: 8 * 4 = 32 bits with alpha, 8 * 3 = 24 for RGB
    // and 8 for palette indices.
    surface = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, depth * channels, rmask, gmask, bmask, amask);
    if (surface == nullptr)
        png_error(png, "Out of memory");
    if (key != -1) {
        if (colourType != PNG_COLOR_TYPE_PALETTE)
            key = SDL_MapRGB(surface->format, keyColour->red, keyColour->green, keyColour->blue);
        SDL_SetColorKey(surface, SDL_SRCCOLORKEY, key);
    }
    rows.resize(height);
    // Rows are spaced by the surface's pitch, which may be wider than the pixels.
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = static_cast<png_bytep>(surface->pixels) + y * surface->pitch;
    // Interlaced files are filled in over several passes, which is why libpng needs all the row
    // pointers at once.
    png_read_image(png, rows.data());
    SDL_Palette* palette = surface->format->palette;
    if (palette != nullptr) {
        if (colourType == PNG_COLOR_TYPE_GRAY) {
            palette->ncolors = 256;
            for (int i = 0; i < 256; ++i)
                palette->colors[i].r = palette->colors[i].g = palette->colors[i].b = i;
        } else {
            png_colorp colours;
            int count;
            if (png_get_PLTE(png, info, &colours, &count)) {
                // The count is cut to the file's own number of entries.
                palette->ncolors = count;
                for (int i = 0; i < count; ++i) {
                    palette->colors[i].r = colours[i].red;
                    palette->colors[i].g = colours[i].green;
                    palette->colors[i].b = colours[i].blue;
                }
            }
        }
    }
    SDL_Surface* done = surface;
    // Frees only libpng's structures; the surface passes to the caller.
    png_destroy_read_struct(&png, &info, nullptr);
    return done;
}
