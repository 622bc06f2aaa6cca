#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstring>
#include <cstdlib>

#include "platform/embedded_resources.h"
#include "platform/resource_store.h"
#include "show/drawing.h"

namespace {

constexpr uint64_t kMaxPixels = 4096 * 4096;

uint32_t BigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// A little-endian field of `bytes` bytes at `offset`, read as SDL reads a
// header from memory: bytes past the end of the input count as zero.
uint32_t LittleEndianField(const uint8_t* data, size_t size, size_t offset, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        if (offset + i < size)
            value |= uint32_t(data[offset + i]) << (8 * i);
    }
    return value;
}

uint64_t Magnitude(uint32_t value)
{
    int32_t signedValue = static_cast<int32_t>(value);
    return signedValue < 0 ? uint64_t(-int64_t(signedValue)) : uint64_t(signedValue);
}

ResourceEntry served = {"fuzz input", nullptr, 0};
bool serving = false;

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
    serving = true;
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
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
        int fieldBytes = LittleEndianField(data, size, kBmpHeaderSizeAt, 4) == kCoreHeaderBytes ? 2 : 4;
        uint32_t w = LittleEndianField(data, size, kBmpSizeAt, fieldBytes);
        uint32_t h = LittleEndianField(data, size, kBmpSizeAt + fieldBytes, fieldBytes);
        if (fieldBytes == 2)
            return uint64_t(w) * h > kMaxPixels;
        return Magnitude(w) * Magnitude(h) > kMaxPixels;
    }
    return false;
}

void DrawOnDisplay(SDL_Surface* image)
{
    static SDL_Surface* display = SDL_CreateRGBSurface(SDL_SWSURFACE, kScreenWidth, kScreenHeight, 32,
                                                       0x00FF0000, 0x0000FF00, 0x000000FF, 0);
    Require(display != nullptr, "a display-format surface");
    DrawCentred(display, image);
    DrawImage(display, image, kScreenWidth - 7, -20);  // mostly off the display
}

// The fuzz targets' resource store: every name is found, with the input's
// bytes, once a target serves them.
HRSRC FindResourceA(HMODULE module, const char* name, const char* type)
{
    if (module != nullptr || name == nullptr || type != RT_RCDATA || !serving)
        return nullptr;
    return &served;
}
