// The Windows build's PNG decoder (media/png_decode_libpng.cpp) against
// SDL_image, which the Linux build decodes with: the same surface, field by
// field and byte by byte, for every picture of the show, for every kind of
// PNG either might meet, and for broken bytes (both refuse them). Built on
// Linux only, as a program of its own: both decoders are named DecodePng.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "media/png_decode.h"
#include "platform/embedded_resources.h"

namespace {

// This runs during static initialisation, before main and so before any SetUp calls SDL_Init. The
// last argument 0 keeps an SDL_VIDEODRIVER already in the environment, so a developer can still
// choose another driver.
const bool headless = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    return true;
}();

// Returns a surface the caller must free, or null when SDL_image refuses the bytes. The stream
// reads straight from the string's memory, and the loader leaves it open, so it is closed here.
SDL_Surface* DecodeBySdlImage(const std::string& bytes)
{
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* image = IMG_LoadPNG_RW(stream);
    SDL_RWclose(stream);
    return image;
}

// Every difference between two surfaces that a blit or a conversion could
// see, as text; empty when there is none.
std::string Differences(SDL_Surface* a, SDL_Surface* b)
{
    // Two nulls count as equal, which is how a picture refused by both decoders passes. Otherwise
    // the text names the decoder that did return a surface: a is libpng's, b is SDL_image's.
    if (a == nullptr || b == nullptr)
        return a == b ? "" : std::string("only one decoded: ") + (a ? "libpng" : "SDL_image");
    std::string out;
    // Collects every mismatch instead of stopping at the first, with a's value in front: widths 13
    // and 12 add "w 13 vs 12; ".
    auto field = [&out](const char* name, long x, long y) {
        if (x != y)
            out += std::string(name) + " " + std::to_string(x) + " vs " + std::to_string(y) + "; ";
    };
    const SDL_PixelFormat* f = a->format;
    const SDL_PixelFormat* g = b->format;
    field("w", a->w, b->w);
    field("h", a->h, b->h);
    field("pitch", a->pitch, b->pitch);
    field("flags", a->flags, b->flags);
    field("BitsPerPixel", f->BitsPerPixel, g->BitsPerPixel);
    field("BytesPerPixel", f->BytesPerPixel, g->BytesPerPixel);
    field("Rmask", f->Rmask, g->Rmask);
    field("Gmask", f->Gmask, g->Gmask);
    field("Bmask", f->Bmask, g->Bmask);
    field("Amask", f->Amask, g->Amask);
    field("colorkey", f->colorkey, g->colorkey);
    field("alpha", f->alpha, g->alpha);
    field("palette", f->palette != nullptr, g->palette != nullptr);
    if (f->palette != nullptr && g->palette != nullptr) {
        field("ncolors", f->palette->ncolors, g->palette->ncolors);
        // The colours are compared only when the counts agree, since memcmp over a's count would
        // run past a shorter palette in b. Unequal counts are already reported by the line above.
        if (f->palette->ncolors == g->palette->ncolors &&
            std::memcmp(f->palette->colors, g->palette->colors, sizeof(SDL_Color) * f->palette->ncolors) != 0)
            out += "palette colours differ; ";
    }
    // Must come before the pixel loop, which walks both surfaces by a's height, width and pixel
    // size and would read outside b if these differed.
    if (!out.empty())
        return out;
    // Only the visible bytes of a row are compared, because the padding up to the pitch is not
    // part of the picture. A 13 pixel row of 3 bytes each has 39 bytes to compare in a pitch of
    // 40.
    const size_t rowBytes = static_cast<size_t>(a->w) * f->BytesPerPixel;
    for (int y = 0; y < a->h; ++y) {
        const auto* rowA = static_cast<const Uint8*>(a->pixels) + y * a->pitch;
        const auto* rowB = static_cast<const Uint8*>(b->pixels) + y * b->pitch;
        if (std::memcmp(rowA, rowB, rowBytes) != 0)
            return "pixels differ from row " + std::to_string(y);
    }
    return "";
}

// Decodes the same bytes both ways and frees both surfaces, either of which may be null. The
// result is empty when the decoders agree, including when both refuse.
std::string CompareDecoders(const std::string& png)
{
    SDL_Surface* ours = DecodePng(png.data(), png.size());
    SDL_Surface* theirs = DecodeBySdlImage(png);
    std::string differences = Differences(ours, theirs);
    SDL_FreeSurface(ours);
    SDL_FreeSurface(theirs);
    return differences;
}

class PngDecoderReference : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test decodes without SDL's
    // video started.
    void SetUp() override { ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError(); }
    void TearDown() override { SDL_Quit(); }
};

TEST_F(PngDecoderReference, EveryPictureOfTheShowDecodesToSdlImagesSurface)
{
    int pictures = 0;
    for (const ResourceEntry* e = EmbeddedResources; e->name != nullptr; ++e) {
        std::string bytes(reinterpret_cast<const char*>(e->bytes), e->size);
        // Skips the signature's non-ASCII first byte and looks for the three letters after it;
        // entries of other types are passed over.
        if (bytes.compare(1, 3, "PNG") != 0)
            continue;
        ++pictures;
        EXPECT_EQ(CompareDecoders(bytes), "") << e->name;
    }
    // Without this, a table in which no entry was recognised as a PNG would pass with nothing
    // compared.
    EXPECT_GT(pictures, 30) << "the show's pictures are PNGs";
}

// ---- every kind of PNG, made here with libpng's writer ----

struct PngKind {
    // Also becomes the suffix of the test's name, so it must be unique among the kinds and hold
    // only letters, digits and underscores.
    const char* name;
    int colourType;
    int bitDepth;
    int interlace;
    // tRNS: for palettes, the alpha of each entry; for grey and RGB, one
    // transparent colour (its grey level or red, green and blue).
    std::vector<png_byte> paletteAlphas;
    // Ignored for palette kinds, whose transparency comes from paletteAlphas alone.
    bool transparentColour;
};

void PrintTo(const PngKind& kind, std::ostream* out)
{
    *out << kind.name;
}

// libpng calls this for each piece of output; the io pointer is the string MakePng handed to
// png_set_write_fn.
void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// A 13 x 7 image of the kind, every sample a different level where the depth allows.
std::string MakePng(const PngKind& kind)
{
    // A width of 13 leaves the last byte of packed rows partly filled: at 1 bit a row takes 2
    // bytes with 3 bits unused.
    constexpr int kW = 13, kH = 7, kPaletteEntries = 16;
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // An error in a later libpng call jumps back here. The empty string returned tells the test
    // that no picture was made.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return "";
    }
    png_set_write_fn(png, &out, AppendBytes, nullptr);
    png_set_IHDR(png, info, kW, kH, kind.bitDepth, kind.colourType, kind.interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    const int maxLevel = (1 << kind.bitDepth) - 1;
    if (kind.colourType == PNG_COLOR_TYPE_PALETTE) {
        png_color colours[kPaletteEntries];
        for (int i = 0; i < kPaletteEntries; ++i)
            colours[i] = {static_cast<png_byte>(i * 16), static_cast<png_byte>(255 - i * 9),
                          static_cast<png_byte>(i * i)};
        // A palette may not hold more colours than the depth can index: 2 bits give 4 entries, 8
        // bits give all 16.
        png_set_PLTE(png, info, colours, std::min(kPaletteEntries, maxLevel + 1));
        // The list may be shorter than the palette; entries beyond it are opaque.
        if (!kind.paletteAlphas.empty())
            png_set_tRNS(png, info, kind.paletteAlphas.data(), static_cast<int>(kind.paletteAlphas.size()), nullptr);
    } else if (kind.transparentColour) {
        png_color_16 key{};
        key.gray = static_cast<png_uint_16>(maxLevel / 3);
        key.red = static_cast<png_uint_16>(maxLevel / 3);
        key.green = static_cast<png_uint_16>(maxLevel / 5);
        key.blue = static_cast<png_uint_16>(maxLevel);
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    // Writes the chunks set so far, so the palette and transparency must be in place before this
    // call.
    png_write_info(png, info);
    // The rows below hold one sample per byte even at small depths; packing makes libpng squeeze
    // them together, two to a byte at 4 bits.
    if (kind.bitDepth < 8)
        png_set_packing(png);
    else if (kind.bitDepth == 16)
        png_set_swap(png);  // samples below are in the machine's order
    const int channels = png_get_channels(png, info);
    const int sampleBytes = kind.bitDepth == 16 ? 2 : 1;
    std::vector<png_byte> rows(static_cast<size_t>(kH) * kW * channels * sampleBytes);
    int level = 0;
    const int paletteLevels = std::min(kPaletteEntries, maxLevel + 1);
    for (size_t i = 0; i < rows.size() / sampleBytes; ++i) {
        // Palette samples cycle through the existing entries, never past them. Other samples step
        // by 37, which is odd and so reaches every level before repeating: at 8 bits 0, 37, up to
        // 222, then 259 % 256 = 3. The level advances per sample, so the channels of a pixel
        // differ.
        int sample = kind.colourType == PNG_COLOR_TYPE_PALETTE ? level % paletteLevels : (level * 37) % (maxLevel + 1);
        if (sampleBytes == 2) {
            // Low byte first, which png_set_swap turns into PNG's high byte first.
            rows[2 * i] = static_cast<png_byte>(sample & 0xFF);
            rows[2 * i + 1] = static_cast<png_byte>(sample >> 8);
        } else {
            rows[i] = static_cast<png_byte>(sample);
        }
        ++level;
    }
    std::vector<png_bytep> rowPointers(kH);
    for (int y = 0; y < kH; ++y)
        rowPointers[y] = rows.data() + static_cast<size_t>(y) * kW * channels * sampleBytes;
    // Takes the whole image at once, so libpng makes the interlace passes itself from the same
    // full rows.
    png_write_image(png, rowPointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

class PngKindTest : public PngDecoderReference, public ::testing::WithParamInterface<PngKind> {};

TEST_P(PngKindTest, DecodesToSdlImagesSurface)
{
    const std::string png = MakePng(GetParam());
    // An empty result must stop the test here, since two decoders refusing it would compare as
    // equal.
    ASSERT_FALSE(png.empty());
    EXPECT_EQ(CompareDecoders(png), "");
}

// The palette8 kinds vary the alphas because a colour key can express just one fully transparent
// entry: {255, 255, 0, 255} fits that, while {0, 255, 0} and {255, 128} do not.
const PngKind kKinds[] = {
    {"rgb8", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE, {}, false},
    {"rgba8", PNG_COLOR_TYPE_RGBA, 8, PNG_INTERLACE_NONE, {}, false},
    {"rgba8_interlaced", PNG_COLOR_TYPE_RGBA, 8, PNG_INTERLACE_ADAM7, {}, false},
    {"rgb16", PNG_COLOR_TYPE_RGB, 16, PNG_INTERLACE_NONE, {}, false},
    {"rgba16", PNG_COLOR_TYPE_RGBA, 16, PNG_INTERLACE_NONE, {}, false},
    {"rgb8_transparent_colour", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE, {}, true},
    {"grey1", PNG_COLOR_TYPE_GRAY, 1, PNG_INTERLACE_NONE, {}, false},
    {"grey4", PNG_COLOR_TYPE_GRAY, 4, PNG_INTERLACE_NONE, {}, false},
    {"grey8", PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_NONE, {}, false},
    {"grey16", PNG_COLOR_TYPE_GRAY, 16, PNG_INTERLACE_NONE, {}, false},
    {"grey8_transparent_level", PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_NONE, {}, true},
    {"grey_alpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_INTERLACE_NONE, {}, false},
    {"palette2", PNG_COLOR_TYPE_PALETTE, 2, PNG_INTERLACE_NONE, {}, false},
    {"palette8", PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_NONE, {}, false},
    {"palette8_one_transparent_entry", PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_NONE, {255, 255, 0, 255}, false},
    {"palette8_two_transparent_entries", PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_NONE, {0, 255, 0}, false},
    {"palette8_translucent_entry", PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_NONE, {255, 128}, false},
    {"palette8_all_opaque_trns", PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_NONE, {255, 255}, false},
    {"palette4_interlaced", PNG_COLOR_TYPE_PALETTE, 4, PNG_INTERLACE_ADAM7, {}, false},
};

INSTANTIATE_TEST_SUITE_P(Kinds, PngKindTest, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PngDecoderReference, BrokenBytesAreRefusedByBoth)
{
    const ResourceEntry* entry = FindEmbeddedEntry("IDR_GUUR");
    ASSERT_NE(entry, nullptr);
    const std::string png(reinterpret_cast<const char*>(entry->bytes), entry->size);
    // The cuts leave the signature alone (8 bytes), the signature and the complete IHDR chunk (8 +
    // 25 = 33), then ever more of the image data. The picture must be longer than 100 bytes, or
    // the last subtraction would wrap around.
    for (size_t cut : {size_t{8}, size_t{33}, png.size() / 3, png.size() / 2, png.size() - 100}) {
        const std::string shortened = png.substr(0, cut);
        SDL_Surface* ours = DecodePng(shortened.data(), shortened.size());
        // Checked separately because CompareDecoders also returns an empty text for two equal
        // surfaces; only both checks together show that both decoders refused.
        EXPECT_EQ(ours, nullptr) << "cut at " << cut;
        EXPECT_EQ(CompareDecoders(shortened), "") << "cut at " << cut;
        SDL_FreeSurface(ours);
    }
}

}  // namespace
