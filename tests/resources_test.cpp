// The embedded store and its loaders, checked against the catalogue of entries
// the show names: present, decodable, of the listed format and size.
#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include <cstring>
#include <ostream>
#include <string>

#include "media/resources.h"
#include "platform/resource_store.h"
#include "show/schedule.h"
#include "support/test_support.h"

namespace {

// The first three kinds load as PNG and the last two as BMP; a new value needs a place in both the
// png test and the switch of the catalogue test.
enum class Format { Rgb, Rgba, RgbaInterlaced, Bmp24, Bmp8Palette };

// One expected image. The name doubles as the test's name suffix, so it must be unique and hold
// nothing but letters, digits and underscores.
struct CatalogueEntry {
    const char* name;
    Format format;
    int w, h;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CatalogueEntry; without it a failing parameter would be printed as raw bytes.
void PrintTo(const CatalogueEntry& entry, std::ostream* out)
{
    *out << entry.name << " " << entry.w << " x " << entry.h;
}

const CatalogueEntry kCatalogue[] = {
    {"IDR_ICON", Format::Bmp8Palette, 48, 48},     {"IDR_KRUMLO", Format::Rgb, 450, 120},
    {"IDR_GUUR", Format::RgbaInterlaced, 100, 100}, {"IDR_LOADING", Format::Rgba, 222, 72},
    {"IDR_MUSHUVUD", Format::Rgba, 438, 388},       {"IDR_TAG", Format::Rgba, 216, 166},
    {"IDR_ROKSMALL", Format::Rgba, 53, 53},         {"IDR_ROK", Format::Rgba, 135, 135},
    {"IDR_HUS", Format::Rgba, 227, 291},            {"IDR_FLAGGA", Format::Rgba, 130, 201},
    {"IDR_RYMDEN", Format::Rgba, 800, 600},         {"IDR_SOLEN", Format::Rgba, 310, 310},
    {"IDR_MARS", Format::Rgba, 89, 89},             {"IDR_JORDEN", Format::Rgba, 68, 68},
    {"IDR_MOON", Format::Rgba, 24, 24},             {"IDR_INGET", Format::Rgba, 800, 600},
    {"IDR_STOROST", Format::Rgba, 383, 317},        {"IDR_OSTLITEN", Format::Rgba, 192, 159},
    {"IDR_MUSSPRINGR", Format::Rgba, 338, 155},     {"IDR_MUSSPRING", Format::Rgba, 338, 155},
    {"IDR_OGON", Format::Rgba, 556, 372},           {"IDR_PUPILL", Format::Rgba, 211, 41},
    {"IDR_BRUNN", Format::Rgba, 289, 314},          {"IDR_ASNA", Format::Rgba, 516, 499},
    {"IDR_BAT", Format::Rgba, 705, 300},            {"IDR_FLOD", Format::Rgba, 983, 193},
    {"IDR_CYMBAL", Format::Rgba, 218, 63},          {"IDR_PUKA", Format::Rgba, 96, 113},
    {"IDR_MPUKA", Format::Rgba, 126, 146},          {"IDR_SPUKA", Format::Rgba, 184, 213},
    {"IDR_MUSMOR", Format::Rgba, 800, 600},         {"IDR_PIANO", Format::Rgba, 576, 204},
    {"IDR_SANG", Format::Rgba, 800, 600},           {"IDR_ZZZ", Format::Rgba, 240, 285},
    {"IDR_CREDITS1", Format::Bmp24, 800, 600},      {"IDR_CREDITS2", Format::Bmp24, 800, 600},
    {"IDR_GLIMMO1", Format::Bmp24, 370, 303},       {"IDR_GLIMMO2", Format::Bmp24, 370, 303},
    {"IDR_GLIMMO3", Format::Bmp24, 370, 303},       {"IDR_GLIMMO4", Format::Bmp24, 370, 303},
    {"IDR_GLIMMO5", Format::Bmp24, 370, 303},       {"IDR_GLIMMO6", Format::Bmp24, 370, 303},
    {"IDR_GLIMMO7", Format::Bmp24, 370, 303},       {"IDR_GLIMMO8", Format::Bmp24, 370, 303},
    {"IDR_GLIMMO9", Format::Bmp24, 370, 303},       {"IDR_GLIMMO10", Format::Bmp24, 370, 303},
    {"IDR_GLIMMO11", Format::Bmp24, 370, 303},      {"IDR_GLIMMO12", Format::Bmp24, 370, 303},
    {"IDR_GLIMMO13", Format::Bmp24, 370, 303},      {"IDR_GLIMMO14", Format::Bmp24, 370, 303},
    {"IDR_GLIMMO15", Format::Bmp24, 370, 303},      {"IDR_GLIMMO16", Format::Bmp24, 370, 303},
    {"IDR_GLIMMO17", Format::Bmp24, 370, 303},      {"IDR_GLIMMO18", Format::Bmp24, 370, 303},
    {"IDR_GLIMMO19", Format::Bmp24, 370, 303},      {"IDR_GLIMMO20", Format::Bmp24, 370, 303},
    {"IDR_GLIMMO21", Format::Bmp24, 370, 303},
};

// The bytes of an embedded entry.
std::string EntryBytes(const char* name)
{
    HRSRC entry = FindResourceA(nullptr, name, RT_RCDATA);
    // An absent entry comes back as an empty string, which the callers assert against before they
    // read any byte.
    if (entry == nullptr)
        return {};
    // Passing the length keeps the zero bytes that binary data contains; the string is a copy,
    // which callers may hand on as writable memory.
    return std::string(static_cast<const char*>(LockResource(LoadResource(nullptr, entry))),
                       SizeofResource(nullptr, entry));
}

// PNG header facts: colour type (2 RGB, 6 RGBA), bit depth, interlace method.
struct PngHeader {
    // Held as int so that a failed comparison prints numbers rather than characters.
    int colourType, bitDepth, interlace;
};

// Width ends at byte 19 and height at 23, so depth is byte 24, colour type 25 and interlace 28,
// after compression and filter. at() throws on a shorter entry instead of reading past its end.
PngHeader ReadPngHeader(const std::string& bytes)
{
    // Signature (8), IHDR length and type (8), width (4), height (4), then depth, colour, ..., interlace.
    return {static_cast<unsigned char>(bytes.at(25)), static_cast<unsigned char>(bytes.at(24)),
            static_cast<unsigned char>(bytes.at(28))};
}

class CatalogueTest : public ::testing::TestWithParam<CatalogueEntry> {
protected:
    SdlVideo video;
};

// Looks at each entry twice: the raw bytes show what the file itself declares, the surface what
// the loader made of it. A loader that converted pixels could otherwise hide an image stored in
// the wrong format.
TEST_P(CatalogueTest, EntryIsPresentDecodesAndHasItsFormatAndSize)
{
    const CatalogueEntry& e = GetParam();
    std::string bytes = EntryBytes(e.name);
    ASSERT_FALSE(bytes.empty()) << e.name << " is not embedded";

    bool png = e.format == Format::Rgb || e.format == Format::Rgba || e.format == Format::RgbaInterlaced;
    SDL_Surface* image = png ? LoadPngResource(e.name) : LoadBmpResource(e.name);
    ASSERT_NE(image, nullptr) << e.name << " does not decode";
    EXPECT_EQ(image->w, e.w) << e.name;
    EXPECT_EQ(image->h, e.h) << e.name;

    switch (e.format) {
    case Format::Rgb:
    case Format::Rgba:
    case Format::RgbaInterlaced: {
        PngHeader header = ReadPngHeader(bytes);
        EXPECT_EQ(header.bitDepth, 8) << e.name;
        // IDR_KRUMLO, listed as Rgb, must have colour type 2, 24 bits per pixel and no alpha mask;
        // IDR_LOADING, as Rgba, type 6, 32 bits and a mask.
        EXPECT_EQ(header.colourType, e.format == Format::Rgb ? 2 : 6) << e.name;
        EXPECT_EQ(header.interlace, e.format == Format::RgbaInterlaced ? 1 : 0) << e.name;
        EXPECT_EQ(image->format->BitsPerPixel, e.format == Format::Rgb ? 24 : 32) << e.name;
        EXPECT_EQ(image->format->Amask != 0, e.format != Format::Rgb) << e.name;
        break;
    }
    case Format::Bmp24:
        EXPECT_EQ(bytes.substr(0, 2), "BM") << e.name;
        EXPECT_EQ(image->format->BitsPerPixel, 24) << e.name;
        break;
    case Format::Bmp8Palette: {
        EXPECT_EQ(bytes.substr(0, 2), "BM") << e.name;
        EXPECT_EQ(image->format->BitsPerPixel, 8) << e.name;
        ASSERT_NE(image->format->palette, nullptr) << e.name;
        Uint8 r, g, b;
        // On a palette surface SDL_MapRGB returns the index of the nearest colour and SDL_GetRGB
        // turns that index back into its colour. The round trip yields 255, 0, 0 just when the
        // palette holds exactly that; a nearest red of 250 would fail.
        SDL_GetRGB(SDL_MapRGB(image->format, 255, 0, 0), image->format, &r, &g, &b);
        EXPECT_EQ(r, 255);
        EXPECT_EQ(g, 0);
        EXPECT_EQ(b, 0) << "the icon's palette must hold pure red";
        break;
    }
    }
    SDL_FreeSurface(image);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, CatalogueTest, ::testing::ValuesIn(kCatalogue),
                         [](const ::testing::TestParamInfo<CatalogueEntry>& info) { return std::string(info.param.name); });

TEST(Catalogue, TrackIsStereoOggVorbisOf263Point35Seconds)
{
    std::string bytes = EntryBytes("IDR_MUSIC");
    ASSERT_FALSE(bytes.empty());
    // The stream reads straight from the string's storage, so bytes must stay alive and unchanged
    // until ov_clear.
    FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    OggVorbis_File vorbis;
    ASSERT_EQ(ov_open_callbacks(file, &vorbis, nullptr, 0, OV_CALLBACKS_DEFAULT), 0);
    // For ov_info, -1 means the current logical stream; for ov_pcm_total it means the whole file,
    // counted in samples per channel.
    vorbis_info* info = ov_info(&vorbis, -1);
    EXPECT_EQ(info->channels, 2);
    EXPECT_EQ(info->rate, 44100);
    EXPECT_EQ(ov_pcm_total(&vorbis, -1), 11613735);  // 263.35 s
    // Exact comparison works because 11613735 / 44100 is 263.35, and the division rounds to the
    // same double as the literal 263.35.
    EXPECT_EQ(static_cast<double>(ov_pcm_total(&vorbis, -1)) / info->rate, ShowEndSeconds())
        << "the show ends with the track";
    // The default callbacks include fclose, so this closes the stream as well.
    ov_clear(&vorbis);
}

TEST(ResourceStore, UnknownNameGivesNothingAndSaysNothing)
{
    SdlVideo video;
    // Created after the video so that whatever its start-up prints is not counted.
    StderrCapture err;
    EXPECT_EQ(FindResourceA(nullptr, "IDR_NONESUCH", RT_RCDATA), nullptr);
    EXPECT_EQ(LoadPngResource("IDR_NONESUCH"), nullptr);
    EXPECT_EQ(LoadBmpResource("IDR_NONESUCH"), nullptr);
    EXPECT_EQ(err.Text(), "");
}

TEST(ResourceStore, LookupIsByExactNameAndType)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows' own lookup of resource names ignores their case";
#endif
    EXPECT_NE(FindResourceA(nullptr, "IDR_KRUMLO", RT_RCDATA), nullptr);
    EXPECT_EQ(FindResourceA(nullptr, "idr_krumlo", RT_RCDATA), nullptr);
    EXPECT_EQ(FindResourceA(nullptr, "IDR_KRUML", RT_RCDATA), nullptr);
    // Here the type is a small integer carried in a pointer, so the lookup must compare it as a
    // value, not read it as a string.
    EXPECT_EQ(FindResourceA(nullptr, "IDR_KRUMLO", reinterpret_cast<const char*>(3)), nullptr);
}

TEST(ResourceStore, BytesThatDoNotDecodeGiveNull)
{
    SdlVideo video;
    // The track is a real entry but neither a PNG nor a BMP; the logo is no BMP.
    EXPECT_EQ(LoadPngResource("IDR_MUSIC"), nullptr);
    EXPECT_EQ(LoadBmpResource("IDR_KRUMLO"), nullptr);
}

TEST(ResourceStore, SameEntryLoadedTwiceGivesTwoIndependentSurfaces)
{
    SdlVideo video;
    SDL_Surface* first = LoadPngResource("IDR_GUUR");
    SDL_Surface* second = LoadPngResource("IDR_GUUR");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_NE(first->pixels, second->pixels);
    Uint32 before = PixelAt(second, 0, 0);
    // Inverting all bits changes the pixel whatever its value was, so a shared buffer would show
    // up in the second surface.
    SetPixel(first, 0, 0, ~PixelAt(first, 0, 0));
    EXPECT_EQ(PixelAt(second, 0, 0), before);
    SDL_FreeSurface(first);
    SDL_FreeSurface(second);
}

}  // namespace
