#include "media/fade.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr Uint32 kCanvasRed = 0x000000FF;
constexpr Uint32 kCanvasGreen = 0x0000FF00;
constexpr Uint32 kCanvasBlue = 0x00FF0000;
constexpr Uint32 kCanvasAlpha = 0xFF000000;

double ClampFactor(double factor)
{
    if (!(factor > 0.0))  // also NaN
        return 0.0;
    return std::min(factor, 1.0);
}

bool IsEightBitChannels(const SDL_PixelFormat* f)
{
    auto eightBitsOrNone = [](Uint32 mask, Uint8 loss) { return mask == 0 || loss == 0; };
    return f->BytesPerPixel == 4 && f->Rloss == 0 && f->Gloss == 0 && f->Bloss == 0 &&
           eightBitsOrNone(f->Amask, f->Aloss);
}

// Per-pixel copy through SDL's own mapping: the exact definition, used for the
// rare 32-bit formats whose channels are not whole bytes.
void CopyThroughMapping(SDL_Surface* dst, SDL_Surface* src, int width, int height, double factor)
{
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + y * src->pitch);
        auto* out = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + y * dst->pitch);
        for (int x = 0; x < width; ++x) {
            Uint8 r, g, b, a;
            SDL_GetRGBA(in[x], src->format, &r, &g, &b, &a);
            out[x] = SDL_MapRGBA(dst->format, r, g, b, static_cast<Uint8>(a * factor));
        }
    }
}

// The faded alpha of each of the 256 source alphas, a * factor truncated:
// computed once per call.
struct AlphaTable {
    explicit AlphaTable(double factor)
    {
        for (int a = 0; a < 256; ++a)
            faded[a] = static_cast<Uint32>(a * factor);
    }
    Uint32 faded[256];
};

// A 16-bit multiplier m with (a * m) >> 16 equal to the table for every
// alpha, so the copy can be done by multiplication, several pixels at once;
// 0 when neither of the two candidates around factor * 65536 gives exactly
// the table (or the factor is 1, which needs no multiplication at all).
Uint32 ExactMultiplier(const AlphaTable& table, double factor)
{
    constexpr double kOne = 65536.0;
    Uint32 below = static_cast<Uint32>(factor * kOne);
    for (Uint32 m : {below + 1, below}) {
        if (m > 0xFFFF)
            continue;
        bool exact = true;
        for (Uint32 a = 0; a < 256 && exact; ++a)
            exact = ((a * m) >> 16) == table.faded[a];
        if (exact)
            return m;
    }
    return 0;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define VORNAK_FADE_AVX2 1
// The multiplication eight pixels at a time, on processors that have AVX2;
// returns the number of pixels done (a multiple of 8).
__attribute__((target("avx2"))) int FadeEightAtATime(Uint32* out, const Uint32* in, int width, Uint32 colourMask,
                                                     int alphaShift, Uint32 multiplier)
{
    const __m256i colour = _mm256_set1_epi32(static_cast<int>(colourMask));
    const __m256i lowByte = _mm256_set1_epi32(0xFF);
    const __m256i scale = _mm256_set1_epi32(static_cast<int>(multiplier));  // high 16 bits 0
    const __m128i shift = _mm_cvtsi32_si128(alphaShift);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x));
        __m256i alpha = _mm256_and_si256(_mm256_srl_epi32(p, shift), lowByte);
        __m256i faded = _mm256_sll_epi32(_mm256_mulhi_epu16(alpha, scale), shift);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_or_si256(_mm256_and_si256(p, colour), faded));
    }
    return x;
}

bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// One row where source and destination share the colour layout and the
// alpha byte's place: colour bits copied, alpha multiplied.
void FadeRowByMultiplier(Uint32* out, const Uint32* in, int width, Uint32 colourMask, int alphaShift, Uint32 multiplier)
{
    int x = 0;
#if defined(VORNAK_FADE_AVX2)
    if (HasAvx2())
        x = FadeEightAtATime(out, in, width, colourMask, alphaShift, multiplier);
#endif
#if defined(__SSE2__)
    const __m128i colour = _mm_set1_epi32(static_cast<int>(colourMask));
    const __m128i lowByte = _mm_set1_epi32(0xFF);
    const __m128i scale = _mm_set1_epi32(static_cast<int>(multiplier));  // high 16 bits 0
    const __m128i shift = _mm_cvtsi32_si128(alphaShift);
    for (; x + 4 <= width; x += 4) {
        __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
        __m128i alpha = _mm_and_si128(_mm_srl_epi32(p, shift), lowByte);
        __m128i faded = _mm_sll_epi32(_mm_mulhi_epu16(alpha, scale), shift);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(_mm_and_si128(p, colour), faded));
    }
#endif
    for (; x < width; ++x) {
        Uint32 p = in[x];
        Uint32 alpha = (p >> alphaShift) & 0xFF;
        out[x] = (p & colourMask) | (((alpha * multiplier) >> 16) << alphaShift);
    }
}

// The same result as CopyThroughMapping on byte-wide channels, by shifts and
// the alpha table, or by one multiplication per pixel where the layouts agree
// and the factor allows it.
void CopyByteChannels(SDL_Surface* dst, SDL_Surface* src, int width, int height, double factor)
{
    const SDL_PixelFormat* sf = src->format;
    const SDL_PixelFormat* df = dst->format;
    const AlphaTable table(factor);
    Uint32 fadedAlpha[256];
    for (int a = 0; a < 256; ++a)
        fadedAlpha[a] = df->Amask != 0 ? (table.faded[a] << df->Ashift) & df->Amask : 0;
    const bool sameLayout = sf->Rmask == df->Rmask && sf->Gmask == df->Gmask && sf->Bmask == df->Bmask &&
                            sf->Amask != 0 && sf->Amask == df->Amask;
    const Uint32 colourMask = sf->Rmask | sf->Gmask | sf->Bmask;
    const Uint32 multiplier = sameLayout ? ExactMultiplier(table, factor) : 0;
    const bool unchanged = sameLayout && factor == 1.0;
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + y * src->pitch);
        auto* out = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + y * dst->pitch);
        if (unchanged) {
            std::memcpy(out, in, static_cast<size_t>(width) * 4);
        } else if (multiplier != 0) {
            FadeRowByMultiplier(out, in, width, colourMask, sf->Ashift, multiplier);
        } else if (sameLayout) {
            for (int x = 0; x < width; ++x) {
                Uint32 p = in[x];
                out[x] = (p & colourMask) | fadedAlpha[(p & sf->Amask) >> sf->Ashift];
            }
        } else {
            for (int x = 0; x < width; ++x) {
                Uint32 p = in[x];
                Uint32 r = (p & sf->Rmask) >> sf->Rshift;
                Uint32 g = (p & sf->Gmask) >> sf->Gshift;
                Uint32 b = (p & sf->Bmask) >> sf->Bshift;
                Uint32 a = sf->Amask != 0 ? (p & sf->Amask) >> sf->Ashift : 255;
                out[x] = (r << df->Rshift) | (g << df->Gshift) | (b << df->Bshift) | fadedAlpha[a];
            }
        }
    }
}

}  // namespace

SDL_Surface* MakeCanvas(const SDL_Surface* image)
{
    if (image == nullptr)
        return nullptr;
    return SDL_CreateRGBSurface(0, image->w, image->h, 32, kCanvasRed, kCanvasGreen, kCanvasBlue, kCanvasAlpha);
}

void FadeCopy(SDL_Surface* dst, SDL_Surface* src, double factor)
{
    if (dst == nullptr || src == nullptr || dst->format->BytesPerPixel != 4 || src->format->BytesPerPixel != 4)
        return;
    factor = ClampFactor(factor);
    int width = std::min(src->w, dst->w);
    int height = std::min(src->h, dst->h);
    if (width <= 0 || height <= 0)
        return;  // no overlap; an empty surface may have no pixel buffer at all
    if (SDL_LockSurface(dst) < 0)
        return;
    if (SDL_LockSurface(src) < 0) {
        SDL_UnlockSurface(dst);
        return;
    }
    if (IsEightBitChannels(src->format) && IsEightBitChannels(dst->format))
        CopyByteChannels(dst, src, width, height, factor);
    else
        CopyThroughMapping(dst, src, width, height, factor);
    SDL_UnlockSurface(dst);
    SDL_UnlockSurface(src);
}
