/*
 * Converts a surface to RGB one row at a time and feeds it to libpng, which writes into an
 * OutputFile through the callbacks below. Any libpng or write error goes through OnPngError and
 * jumps back to WritePng, which discards the output; only a picture written to its end reaches
 * Commit.
 */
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
    // The loss is the number of bits the channel lacks to make 8: a 5-bit 31 is shifted up by 3 to
    // 248, an 8-bit value is unchanged.
    return static_cast<Uint8>(((pixel & mask) >> shift) << loss);
}

// Frees the libpng structures on every way out of WritePng, including the return after a jump.
struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;

    ~PngWriter()
    {
        if (png != nullptr)
            png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    }
};

// libpng reports its errors here; the message is kept and control returns to
// the setjmp in WritePng.
void OnPngError(png_structp png, png_const_charp message)
{
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    *error = message;
    // Must not return to libpng. The jump skips destructors in the frames it leaves, so callbacks
    // should hold no objects that need one.
    png_longjmp(png, 1);
}

// libpng's own writer says only "Write Error"; this one says why (a full disk, a file too large).
void WriteToFile(png_structp png, png_bytep data, size_t size)
{
    auto* file = static_cast<FILE*>(png_get_io_ptr(png));
    errno = 0;
    if (std::fwrite(data, 1, size, file) != size)
        png_error(png, errno != 0 ? std::strerror(errno) : "write error");
}

void FlushFile(png_structp png)
{
    std::fflush(static_cast<FILE*>(png_get_io_ptr(png)));
}

// Replaces libpng's default handler, which would print to standard error.
void OnPngWarning(png_structp, png_const_charp)
{
}

}  // namespace

void SurfaceRowToRgb(SDL_Surface* surface, int y, uint8_t* rgb)
{
    const SDL_PixelFormat* f = surface->format;
    // The pitch is in bytes and may exceed 4 * w, so the row is found before the cast to pixels.
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
    for (int x = 0; x < surface->w; ++x) {
        Uint32 pixel = row[x];
        rgb[x * kRgbBytes] = Channel(pixel, f->Rmask, f->Rshift, f->Rloss);
        rgb[x * kRgbBytes + 1] = Channel(pixel, f->Gmask, f->Gshift, f->Gloss);
        rgb[x * kRgbBytes + 2] = Channel(pixel, f->Bmask, f->Bshift, f->Bloss);
    }
}

bool WritePng(SDL_Surface* surface, OutputFile& out, std::string& error)
{
    PngWriter writer;
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnPngError, OnPngWarning);
    if (writer.png != nullptr)
        writer.info = png_create_info_struct(writer.png);
    if (writer.info == nullptr) {
        error = "out of memory";
        out.Discard();
        return false;
    }
    // Made before setjmp, so it is intact after a jump and freed normally.
    std::vector<uint8_t> rgb(static_cast<size_t>(surface->w) * kRgbBytes);
    // Zero on the first pass; after an error control arrives here again with error already filled
    // in.
    if (setjmp(png_jmpbuf(writer.png))) {
        out.Discard();
        return false;
    }
    png_set_write_fn(writer.png, out.stream(), WriteToFile, FlushFile);
    png_set_IHDR(writer.png, writer.info, surface->w, surface->h, kBitDepth, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer.png, writer.info);
    if (SDL_MUSTLOCK(surface))
        SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y) {
        SurfaceRowToRgb(surface, y, rgb.data());
        png_write_row(writer.png, rgb.data());
    }
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    png_write_end(writer.png, nullptr);
    // Some bytes may still sit in the stream's buffer; Commit flushes them and discards the file
    // itself if that fails.
    return out.Commit(error);
}

bool WritePng(SDL_Surface* surface, const std::string& path, std::string& error)
{
    OutputFile out;
    return out.Open(path, error) && WritePng(surface, out, error);
}
