#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstring>
#include <cstdlib>

#include "platform/win_resources.h"
#include "show/drawing.h"

namespace {

constexpr int kDisplayWidth = 800;   // pixels
constexpr int kDisplayHeight = 600;  // pixels
constexpr uint64_t kMaxPixels = 4096 * 4096;

uint32_t BigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

uint32_t LittleEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint16_t LittleEndian16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint64_t Magnitude(uint32_t value)
{
    int32_t signedValue = static_cast<int32_t>(value);
    return signedValue < 0 ? uint64_t(-int64_t(signedValue)) : uint64_t(signedValue);
}

ResourceEntry served = {"fuzz input", nullptr, 0};

const ResourceEntry* ServeInput(const char*)
{
    return &served;
}

}  // namespace

void StartHeadlessVideo()
{
    static bool started = false;
    if (started)
        return;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Require(SDL_Init(SDL_INIT_VIDEO) == 0, "SDL video on the dummy driver");
    started = true;
}

void ServeAsEveryResource(const uint8_t* data, size_t size)
{
    served.bytes = data;
    served.size = size;
    SetResourceLookupOverride(ServeInput);
}

void Require(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

bool DeclaresHugePicture(const uint8_t* data, size_t size)
{
    constexpr size_t kPngSizeAt = 16;  // width and height in IHDR, big-endian
    constexpr size_t kBmpHeaderSizeAt = 14;
    constexpr size_t kBmpSizeAt = 18;
    constexpr uint32_t kCoreHeaderBytes = 12;  // the old header with 16-bit sizes
    if (size >= kPngSizeAt + 8 && std::memcmp(data, "\x89PNG", 4) == 0)
        return uint64_t(BigEndian32(data + kPngSizeAt)) * BigEndian32(data + kPngSizeAt + 4) > kMaxPixels;
    if (size >= kBmpSizeAt + 8 && data[0] == 'B' && data[1] == 'M') {
        if (LittleEndian32(data + kBmpHeaderSizeAt) == kCoreHeaderBytes)
            return uint64_t(LittleEndian16(data + kBmpSizeAt)) * LittleEndian16(data + kBmpSizeAt + 2) > kMaxPixels;
        return Magnitude(LittleEndian32(data + kBmpSizeAt)) * Magnitude(LittleEndian32(data + kBmpSizeAt + 4)) >
               kMaxPixels;
    }
    return false;
}

void DrawOnDisplay(SDL_Surface* image)
{
    static SDL_Surface* display = SDL_CreateRGBSurface(SDL_SWSURFACE, kDisplayWidth, kDisplayHeight, 32,
                                                       0x00FF0000, 0x0000FF00, 0x000000FF, 0);
    Require(display != nullptr, "a display-format surface");
    DrawCentred(display, image);
    DrawImage(display, image, kDisplayWidth - 7, -20);  // mostly off the display
}
