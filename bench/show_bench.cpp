// Drawing one frame of each scene, over the whole scene at 60 frames per
// second, and each scene change (the old scene's images freed, the new
// scene's loaded and its first frame drawn), against their references: one
// full-screen memcpy and the 16.7 ms of a 60 Hz frame. Frames and changes are
// timed in the thread's processor time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bench_show.h"
#include "media/display_format.h"
#include "show/schedule.h"
#include "show/show.h"
#include "thread_clock.h"

namespace {

constexpr int kFps = 60;
constexpr int kDrawPasses = 3;          // passes over each scene; each frame counts by its median
constexpr int kChangeRepeats = 9;
constexpr double kMsPerSecond = 1000.0;
constexpr size_t kScreenBytes = size_t{kScreenWidth} * kScreenHeight * 4;

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    auto middle = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The memory floor of a frame: copying 800 x 600 x 4 bytes.
void BM_ScreenMemcpy(benchmark::State& state)
{
    std::vector<unsigned char> from(kScreenBytes, 0x5A);
    std::vector<unsigned char> to(kScreenBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kScreenBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kScreenBytes);
}
BENCHMARK(BM_ScreenMemcpy)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Every frame of the scene, each timed on its own; the scene's figures are the
// median and the maximum over its frames of each frame's median over the passes.
void BM_DrawScene(benchmark::State& state)
{
    const int scene = static_cast<int>(state.range(0));
    BenchShow bench(kFps);
    bench.JumpToScene(scene);
    const int64_t first = bench.FirstFrameFrom(SceneStartSeconds(scene));
    const int64_t end = bench.FirstFrameFrom(SceneEndSeconds(scene));
    std::vector<std::vector<double>> perFrame(static_cast<size_t>(end - first));
    for (auto _ : state) {
        bench.show.beatIndex = 0;  // the opening's beats shake on every pass
        bench.show.shaking = false;
        double passSeconds = 0;
        for (int64_t n = first; n < end; ++n) {
            bench.UpdateTo(n);
            double start = ThreadSeconds();
            bench.Draw();
            double seconds = ThreadSeconds() - start;
            passSeconds += seconds;
            perFrame[static_cast<size_t>(n - first)].push_back(seconds * kMsPerSecond);
        }
        state.SetIterationTime(passSeconds);
    }
    std::vector<double> frameMs;
    for (const std::vector<double>& times : perFrame)
        frameMs.push_back(Median(times));
    state.counters["frames"] = static_cast<double>(frameMs.size());
    state.counters["median_ms"] = Median(frameMs);
    state.counters["max_ms"] = frameMs.empty() ? 0 : *std::max_element(frameMs.begin(), frameMs.end());
}
BENCHMARK(BM_DrawScene)->DenseRange(0, kSceneCount - 1)->Iterations(kDrawPasses)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The Update that changes into the scene (freeing the old images, loading the
// new) and the first Draw after it. Scene 0 is its load at start-up, in Init.
void BM_SceneChange(benchmark::State& state)
{
    const int scene = static_cast<int>(state.range(0));
    BenchShow bench(kFps);
    const int previous = std::max(scene - 1, 0);
    bench.JumpToScene(previous);
    const int64_t changeFrame = bench.FirstFrameFrom(SceneStartSeconds(scene));
    std::vector<double> changeMs;
    for (auto _ : state) {
        double start = ThreadSeconds();
        if (scene == 0)
            bench.ReloadAs(0);
        else
            bench.UpdateTo(changeFrame);
        bench.Draw();
        double seconds = ThreadSeconds() - start;
        state.SetIterationTime(seconds);
        changeMs.push_back(seconds * kMsPerSecond);
        bench.ReloadAs(previous);
    }
    state.counters["median_ms"] = Median(changeMs);
    state.counters["max_ms"] = *std::max_element(changeMs.begin(), changeMs.end());
}
BENCHMARK(BM_SceneChange)->DenseRange(0, kSceneCount - 1)->Iterations(kChangeRepeats)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
