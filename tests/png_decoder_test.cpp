// The platform's PNG decoder (SDL_image on Linux, libpng itself on Windows) on
// bytes that are not a whole PNG: every such input gives null, without a
// crash, and the decoder is usable again after it. How its surfaces look for
// good files: resources_test (the catalogue) and, against SDL_image,
// media/png_decoder_reference_test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/png_decode.h"
#include "media/resources.h"
#include "support/test_support.h"

namespace {

constexpr size_t kSignatureBytes = 8;
constexpr size_t kThroughHeaderBytes = 33;  // signature, then the IHDR chunk

std::string EntryBytes(const char* name)
{
    ResourceBytes entry = ReadResource(name);
    return std::string(static_cast<const char*>(entry.bytes), entry.size);
}

struct BrokenCase {
    std::string name;
    std::string bytes;
};

std::vector<BrokenCase> BrokenVariants(const std::string& png)
{
    std::string garbled = png.substr(0, 64);
    for (char& c : garbled)
        c = static_cast<char>(~c);
    std::string flipped = png;
    flipped[png.size() / 2] = static_cast<char>(flipped[png.size() / 2] ^ 0x10);  // inside the image data
    return {
        {"empty", ""},
        {"signature only", png.substr(0, kSignatureBytes)},
        {"cut after the header", png.substr(0, kThroughHeaderBytes)},
        {"cut in the middle of the image data", png.substr(0, png.size() / 2)},
        {"first 64 bytes inverted", garbled + png.substr(64)},
        {"one bit flipped in the image data", flipped},
        {"the track's bytes", EntryBytes("IDR_MUSIC")},
    };
}

TEST(PngDecoder, BytesThatAreNotAWholePngGiveNullAndTheNextGoodOneStillDecodes)
{
    SdlVideo video;
    for (const char* entry : {"IDR_GUUR", "IDR_KRUMLO", "IDR_RYMDEN"}) {  // interlaced RGBA, RGB, RGBA
        const std::string png = EntryBytes(entry);
        ASSERT_GT(png.size(), 1000u) << entry;
        for (const BrokenCase& c : BrokenVariants(png)) {
            static const char kNoBytes[1] = {};
            const char* bytes = c.bytes.empty() ? kNoBytes : c.bytes.data();
            EXPECT_EQ(DecodePng(bytes, c.bytes.size()), nullptr) << entry << ": " << c.name;
        }
        SDL_Surface* image = DecodePng(png.data(), png.size());
        ASSERT_NE(image, nullptr) << entry;
        SDL_FreeSurface(image);
    }
}

TEST(PngDecoder, NamesItselfWithItsVersion)
{
    const std::string version = PngDecoderVersion();
    const bool named = version.rfind("SDL_image 1.2.", 0) == 0 || version.rfind("libpng 1.6.", 0) == 0;
    EXPECT_TRUE(named) << version;
}

}  // namespace
