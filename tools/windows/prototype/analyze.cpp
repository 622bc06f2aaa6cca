// Compares the blend results written by blend_probe with models of SDL's
// per-pixel-alpha blitters (ported from the SDL 1.2.15 and SDL2 2.26.5 sources)
// and with each other.   analyze DIR [DIR2]
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// Measures how far each model function is from the pixels a real SDL build produced. The dumps
// hold only results, so CheckExhaustive and CheckRandom rebuild the source and destination pixels
// themselves, from loop order in one and from a seeded Rng in the other. Loop order, seeds and
// file names must therefore stay in step with blend_probe.cpp, or each model will seem to fail.
// main pairs each dump with the models for its channel order and repeats the run for each
// directory given. Counts are only printed; they do not change the exit code.
typedef uint32_t U32;

// Must give the same sequence as the Rng in blend_probe.cpp. The seed must not be zero, since
// shifts and xors of zero stay zero.
struct Rng {
    uint64_t s;
    U32 Next()
    {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        // The product wraps at 64 bits and its upper half is the output.
        return static_cast<U32>((s * 2685821657736338717ULL) >> 32);
    }
};

// --- models; s is the source pixel in its own layout, d the XRGB destination
// ARGB source, SDL2 2.26 BlitRGBtoRGBPixelAlphaMMX
U32 Sdl2RgbMmx(U32 s, U32 d)
{
    U32 a = s >> 24;
    if (a == 0)
        return d;
    if (a == 255)
        return s;
    U32 out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        U32 sc = (s >> sh) & 0xFF, dc = (d >> sh) & 0xFF;
        U32 sa = sh == 24 ? 255 : a;  // multmask: 0xFF in the alpha lane
        // Each product is cut to a whole number before the sum, so equal colours can darken: 255
        // over 255 at alpha 128 gives 127 + 126 = 253.
        U32 v = ((sc * sa) >> 8) + ((dc * (a ^ 0xFF)) >> 8);
        out |= (v > 255 ? 255 : v) << sh;  // packuswb saturates
    }
    return out;
}
// ARGB source, SDL2 2.26 BlitRGBtoRGBPixelAlpha (C)
U32 Sdl2RgbC(U32 s, U32 d)
{
    U32 alpha = s >> 24;
    if (!alpha)
        return d;
    if (alpha == 255)
        return s;
    U32 dalpha = d >> 24;
    // Red and blue share one word, with an empty byte above each to take the products.
    U32 s1 = s & 0xff00ff, d1 = d & 0xff00ff;
    // A source below the destination makes the difference wrap, and the mask drops the borrow.
    // Blue 0 over 255 at alpha 128 adds -128 after the shift and leaves 127, where the MMX model
    // gives 126.
    d1 = (d1 + ((s1 - d1) * alpha >> 8)) & 0xff00ff;
    s &= 0xff00;
    d &= 0xff00;
    d = (d + ((s - d) * alpha >> 8)) & 0xff00;
    // alpha ^ 0xFF is 255 - alpha. With a zero top byte in the destination, the result's top byte
    // is just alpha.
    dalpha = alpha + (dalpha * (alpha ^ 0xFF) >> 8);
    return d1 | d | (dalpha << 24);
}
// ABGR source, SDL2 2.26 BlitRGBtoBGRPixelAlpha
U32 Sdl2Bgr(U32 s, U32 d)
{
    U32 alpha = s >> 24;
    if (!alpha)
        return d;
    U32 s1 = s & 0xff00ff;
    // Swaps the outer bytes to bring red and blue into the destination's order: 0x110033 becomes
    // 0x330011. It comes before the opaque shortcut because that path needs the swapped value too.
    s1 = (s1 >> 16) | (s1 << 16);
    s &= 0xff00;
    if (alpha == 255)
        return 0xff000000 | s | s1;
    U32 dalpha = d >> 24;
    U32 d1 = d & 0xff00ff;
    d1 = (d1 + ((s1 - d1) * alpha >> 8)) & 0xff00ff;
    d &= 0xff00;
    d = (d + ((s - d) * alpha >> 8)) & 0xff00;
    dalpha = alpha + (dalpha * (alpha ^ 0xFF) >> 8);
    return d1 | d | (dalpha << 24);
}
// ARGB source, SDL 1.2.15 BlitRGBtoRGBPixelAlpha
U32 Sdl12RgbC(U32 s, U32 d)
{
    U32 alpha = s >> 24;
    if (!alpha)
        return d;
    // Unlike the SDL 2 models, this one keeps the destination's top byte, here and in the blend
    // below. That difference shows only in the count that includes the top byte.
    if (alpha == 255)
        return (s & 0x00ffffff) | (d & 0xff000000);
    U32 dalpha = d & 0xff000000;
    U32 s1 = s & 0xff00ff, d1 = d & 0xff00ff;
    d1 = (d1 + ((s1 - d1) * alpha >> 8)) & 0xff00ff;
    s &= 0xff00;
    d &= 0xff00;
    d = (d + ((s - d) * alpha >> 8)) & 0xff00;
    return d1 | d | dalpha;
}
// Any source, SDL 1.2.15 BlitNtoNPixelAlpha onto XRGB (DISEMBLE/ALPHA_BLEND/ASSEMBLE_RGBA)
U32 Sdl12NtoN(U32 s, U32 d, bool redLow)
{
    unsigned sR = redLow ? s & 0xFF : (s >> 16) & 0xFF, sG = (s >> 8) & 0xFF, sB = redLow ? (s >> 16) & 0xFF : s & 0xFF;
    unsigned sA = s >> 24;
    if (!sA)
        return d;
    unsigned dR = (d >> 16) & 0xFF, dG = (d >> 8) & 0xFF, dB = d & 0xFF;
    // The 255 added before the shift moves the rounding: 0 over 255 at alpha 128 gives 128, not
    // the 127 of the masked blends. There is no shortcut for alpha 255, so 0 over 255 at full
    // alpha leaves 1.
    dR = (((sR - dR) * (sA) + 255) >> 8) + dR;
    dG = (((sG - dG) * (sA) + 255) >> 8) + dG;
    dB = (((sB - dB) * (sA) + 255) >> 8) + dB;
    // ASSEMBLE_RGBA does not mask the channels: what spills past a byte lands
    // in the unused top byte, which the comparisons here leave out.
    return static_cast<U32>((dR << 16) | (dG << 8) | dB);
}

// Loads a dump as 32-bit pixels in the machine's byte order. A file that can't be opened and a
// short read both give an empty vector, which the callers take as "skip this check".
std::vector<U32> Read(const std::string& path)
{
    std::vector<U32> v;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return v;
    std::fseek(f, 0, SEEK_END);
    long n = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    v.resize(n / 4);
    if (std::fread(v.data(), 4, v.size(), f) != v.size())
        v.clear();
    std::fclose(f);
    return v;
}

// Packs the channels as SDL_MapRGBA does for the surfaces made by Rgba in blend_probe.cpp. For r,
// g, b, a of 1, 2, 3, 4 the result is 0x04030201 with redLow and 0x04010203 without.
U32 MapSrc(int r, int g, int b, int a, bool redLow)
{
    return redLow ? (U32(a) << 24) | (U32(b) << 16) | (U32(g) << 8) | U32(r)
                  : (U32(a) << 24) | (U32(r) << 16) | (U32(g) << 8) | U32(b);
}

using Model = std::function<U32(U32, U32)>;

// Expects a dump of 256 * 256 * 256 pixels, one for each mix of alpha, destination and source
// value.
void CheckExhaustive(const std::string& dir, const char* name, bool redLow,
                     const std::vector<std::pair<const char*, Model>>& models)
{
    std::vector<U32> got = Read(dir + "/" + name + ".raw");
    if (got.empty())
        return;
    for (auto& [label, model] : models) {
        long bad = 0, badX = 0;
        for (int a = 0; a < 256; ++a)
            for (int d = 0; d < 256; ++d)
                for (int s = 0; s < 256; ++s) {
                    // All three channels carry the same value, so a model that swapped red and
                    // blue would still match here. The random check is the one that can tell.
                    U32 in = MapSrc(s, s, s, a, redLow);
                    U32 dst = (U32(d) << 16) | (U32(d) << 8) | U32(d);
                    U32 want = model(in, dst);
                    // Alpha changes slowest, then the destination value (the row), then the source
                    // value (the column). For a = 2, d = 3, s = 4 the index is (2 * 256 + 3) * 256
                    // + 4 = 131844.
                    U32 g = got[(size_t(a) * 256 + d) * 256 + s];
                    if ((want ^ g) & 0xFFFFFF)
                        ++bad;
                    if (want != g)
                        ++badX;
                }
        std::printf("  %-24s vs %-32s: %9ld of 16777216 colours differ (%ld counting the unused top byte)\n", name,
                    label, bad, badX);
    }
}

void CheckRandom(const std::string& dir, const char* name, bool redLow, uint64_t seed,
                 const std::vector<std::pair<const char*, Model>>& models)
{
    std::vector<U32> got = Read(dir + "/" + name + ".raw");
    if (got.empty())
        return;
    std::vector<U32> src(got.size()), dst(got.size());
    Rng rng{seed};
    // One generator feeds both images, source first and then destination for each pixel, row after
    // row. Swapping the two calls would put each later value out of step with the dump.
    for (size_t i = 0; i < got.size(); ++i) {
        src[i] = rng.Next();
        dst[i] = rng.Next();
    }
    (void)redLow;
    for (auto& [label, model] : models) {
        long bad = 0;
        for (size_t i = 0; i < got.size(); ++i)
            if ((model(src[i], dst[i]) ^ got[i]) & 0xFFFFFF)
                ++bad;
        std::printf("  %-24s vs %-32s: %9ld of %zu pixels differ\n", name, label, bad, got.size());
    }
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    std::vector<std::pair<const char*, Model>> abgr = {
        {"SDL2 BlitRGBtoBGRPixelAlpha", Sdl2Bgr},
        {"SDL1.2 BlitNtoNPixelAlpha", [](U32 s, U32 d) { return Sdl12NtoN(s, d, true); }},
    };
    std::vector<std::pair<const char*, Model>> argb = {
        {"SDL2 BlitRGBtoRGBPixelAlphaMMX", Sdl2RgbMmx},
        {"SDL2 BlitRGBtoRGBPixelAlpha (C)", Sdl2RgbC},
        {"SDL1.2 BlitRGBtoRGBPixelAlpha", Sdl12RgbC},
        {"SDL1.2 BlitNtoNPixelAlpha", [](U32 s, U32 d) { return Sdl12NtoN(s, d, false); }},
    };
    // Each directory is checked by itself against the models, and a dump that is absent from it
    // prints no line.
    for (int i = 1; i < argc; ++i) {
        std::printf("%s\n", argv[i]);
        CheckExhaustive(argv[i], "blend_abgr_exhaustive", true, abgr);
        CheckExhaustive(argv[i], "blend_argb_exhaustive", false, argb);
        CheckRandom(argv[i], "blend_abgr_random", true, 1, abgr);
        CheckRandom(argv[i], "blend_argb_random", false, 2, argb);
    }
    return 0;
}
