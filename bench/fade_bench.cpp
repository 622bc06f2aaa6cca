// FadeCopy of the 438 x 388 head of scene 1, as that scene loads it, against
// the literal per-pixel version (SDL_GetRGBA + SDL_MapRGBA) and against a
// memcpy of the same bytes, the memory floor. Its output is checked
// byte for byte against the literal version's first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "media/fade.h"
#include "show/show.h"

namespace {

constexpr double kFactor = 0.6;
// Both ends of the range, and fractions between them that make the alpha truncate.
constexpr double kCheckedFactors[] = {0.0, 0.2, 0.37, 0.6, 0.999, 1.0};
constexpr int kHeadScene = 1;
// Scene 1's slots: the head and its canvas.
constexpr int kHeadSlot = 0;
constexpr int kHeadCanvasSlot = 1;

// The copy as its definition spells it: every pixel through SDL's mapping calls.
void LiteralFadeCopy(SDL_Surface* dst, SDL_Surface* src, double factor)
{
    // Keeps a * factor within 0 to 255, so that the cast to Uint8 below stays in range.
    factor = std::clamp(factor, 0.0, 1.0);
    SDL_LockSurface(dst);
    SDL_LockSurface(src);
    for (int y = 0; y < src->h; ++y) {
        for (int x = 0; x < src->w; ++x) {
            Uint32 pixel;
            // Rows are found by pitch, which may be larger than 4 * w. Both surfaces must have 4
            // bytes per pixel, and dst must be at least as large as src.
            std::memcpy(&pixel, static_cast<Uint8*>(src->pixels) + y * src->pitch + 4 * x, 4);
            Uint8 r, g, b, a;
            SDL_GetRGBA(pixel, src->format, &r, &g, &b, &a);
            // Only alpha is scaled, and the cast drops the fraction: 255 at 0.6 gives 153, 255 at
            // 0.999 gives 254 (from 254.745). The colours are passed on unscaled.
            Uint32 out = SDL_MapRGBA(dst->format, r, g, b, static_cast<Uint8>(a * factor));
            std::memcpy(static_cast<Uint8*>(dst->pixels) + y * dst->pitch + 4 * x, &out, 4);
        }
    }
    SDL_UnlockSurface(dst);
    SDL_UnlockSurface(src);
}

// Compares w * 4 bytes of each row and leaves out the padding up to the pitch, which may differ.
// The size is taken from `a`, so `b` must not be smaller.
bool SamePixels(const SDL_Surface* a, const SDL_Surface* b)
{
    for (int y = 0; y < a->h; ++y) {
        if (std::memcmp(static_cast<const Uint8*>(a->pixels) + y * a->pitch,
                        static_cast<const Uint8*>(b->pixels) + y * b->pitch, static_cast<size_t>(a->w) * 4) != 0)
            return false;
    }
    return true;
}

// The head and its canvas as scene 1 loads them, and a second canvas for the
// literal version.
struct Head {
    Head()
    {
        SDL_Init(SDL_INIT_VIDEO);
        // LoadScene takes no argument, so the scene is set first; the literal canvas is made from
        // the loaded image and has to come last.
        show.scene = kHeadScene;
        show.LoadScene();
        literal = MakeCanvas(image());
    }
    ~Head()
    {
        // The surfaces are released while SDL is still initialised.
        SDL_FreeSurface(literal);
        show.UnloadScene();
        SDL_Quit();
    }
    SDL_Surface* image() const { return show.sprites[kHeadSlot]; }
    SDL_Surface* canvas() const { return show.sprites[kHeadCanvasSlot]; }
    // Each benchmark asks this before it touches a pixel, and skips with an error otherwise.
    bool Loaded() const { return image() != nullptr && canvas() != nullptr && literal != nullptr; }

    Show show;
    SDL_Surface* literal;
};

void SetHeadCounters(benchmark::State& state, const Head& head)
{
    // 438 x 388 gives 169944.
    state.counters["pixels"] = static_cast<double>(head.image()->w) * head.image()->h;
}

void BM_FadeLiteral(benchmark::State& state)
{
    Head head;
    if (!head.Loaded())
        return state.SkipWithError("the head did not load");
    for (auto _ : state)
        LiteralFadeCopy(head.literal, head.image(), kFactor);
    SetHeadCounters(state, head);
}
// Five repetitions with only their aggregates reported; the results file takes the median of them.
BENCHMARK(BM_FadeLiteral)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FadeCopy(benchmark::State& state)
{
    Head head;
    if (!head.Loaded())
        return state.SkipWithError("the head did not load");
    // The check runs before the timed loop and so costs the figure nothing. One differing factor
    // makes the result false for good; it is reported as a counter of 0 and does not stop the
    // benchmark.
    bool identical = true;
    for (double factor : kCheckedFactors) {
        LiteralFadeCopy(head.literal, head.image(), factor);
        FadeCopy(head.canvas(), head.image(), factor);
        identical = identical && SamePixels(head.literal, head.canvas());
    }
    for (auto _ : state) {
        FadeCopy(head.canvas(), head.image(), kFactor);
        // Makes the compiler treat the written pixels as observed, so that it cannot drop the
        // copies.
        benchmark::ClobberMemory();
    }
    SetHeadCounters(state, head);
    state.counters["identical"] = identical ? 1 : 0;
}
BENCHMARK(BM_FadeCopy)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FadeMemcpyFloor(benchmark::State& state)
{
    Head head;
    if (!head.Loaded())
        return state.SkipWithError("the head did not load");
    SDL_Surface* src = head.image();
    SDL_Surface* dst = head.canvas();
    const size_t rowBytes = static_cast<size_t>(src->w) * 4;
    for (auto _ : state) {
        // Without padding and with equal pitches the image is one block, 438 * 4 * 388 = 679776
        // bytes, and a single memcpy does it; otherwise it goes row by row, leaving the padding
        // out.
        if (src->pitch == dst->pitch && static_cast<size_t>(src->pitch) == rowBytes) {
            std::memcpy(dst->pixels, src->pixels, rowBytes * src->h);
        } else {
            for (int y = 0; y < src->h; ++y)
                std::memcpy(static_cast<Uint8*>(dst->pixels) + y * dst->pitch,
                            static_cast<const Uint8*>(src->pixels) + y * src->pitch, rowBytes);
        }
        benchmark::ClobberMemory();
    }
    SetHeadCounters(state, head);
}
BENCHMARK(BM_FadeMemcpyFloor)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
