#include "programs/capture/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kBitDepth = 8;
constexpr int kRgbBytes = 3;

Uint8 Channel(Uint32 pixel, Uint32 mask, Uint8 shift, Uint8 loss)
{
    return static_cast<Uint8>(((pixel & mask) >> shift) << loss);
}

struct PngFile {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;

    ~PngFile()
    {
        if (png != nullptr)
            png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        if (file != nullptr)
            std::fclose(file);
    }
};

// libpng reports its errors here; the message is kept and control returns to
// the setjmp in WritePng.
void OnPngError(png_structp png, png_const_charp message)
{
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    *error = message;
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp)
{
}

}  // namespace

void SurfaceRowToRgb(SDL_Surface* surface, int y, uint8_t* rgb)
{
    const SDL_PixelFormat* f = surface->format;
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
    for (int x = 0; x < surface->w; ++x) {
        Uint32 pixel = row[x];
        rgb[x * kRgbBytes] = Channel(pixel, f->Rmask, f->Rshift, f->Rloss);
        rgb[x * kRgbBytes + 1] = Channel(pixel, f->Gmask, f->Gshift, f->Gloss);
        rgb[x * kRgbBytes + 2] = Channel(pixel, f->Bmask, f->Bshift, f->Bloss);
    }
}

bool WritePng(SDL_Surface* surface, const std::string& path, std::string& error)
{
    PngFile out;
    out.file = std::fopen(path.c_str(), "wb");
    if (out.file == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    out.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnPngError, OnPngWarning);
    if (out.png == nullptr) {
        error = "out of memory";
        return false;
    }
    out.info = png_create_info_struct(out.png);
    if (out.info == nullptr) {
        error = "out of memory";
        return false;
    }
    std::vector<uint8_t> rgb(static_cast<size_t>(surface->w) * kRgbBytes);
    if (setjmp(png_jmpbuf(out.png)))
        return false;
    png_init_io(out.png, out.file);
    png_set_IHDR(out.png, out.info, surface->w, surface->h, kBitDepth, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(out.png, out.info);
    if (SDL_MUSTLOCK(surface))
        SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y) {
        SurfaceRowToRgb(surface, y, rgb.data());
        png_write_row(out.png, rgb.data());
    }
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    png_write_end(out.png, nullptr);
    if (std::fflush(out.file) != 0 || std::ferror(out.file)) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}
