// Leaks and growth: the whole show run ten times in one process keeps its
// resident memory.
// Needs Linux: resident memory read from /proc (the leaks themselves are the sanitized build's to find).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "show/schedule.h"
#include "support/test_support.h"

namespace {

long ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long sizePages = 0, residentPages = 0;
    statm >> sizePages >> residentPages;
    return residentPages * sysconf(_SC_PAGESIZE);
}

// One run of a Show through every scene on the manual clock, a few frames a
// scene, with the audio library brought up and freed as the program does.
void RunWholeShow()
{
    ManualAudio audio;
    Show show;
    SDL_Surface* screen = MakeDisplaySurface();
    show.Init();
    const double kFramesAtSceneTimes[] = {0.0, 0.5, 3.0, 9.5};  // seconds of scene time
    for (int scene = 0; scene < kSceneCount; ++scene) {
        for (double t : kFramesAtSceneTimes) {
            const double T = SceneStartSeconds(scene) + t;
            if (T >= SceneEndSeconds(scene))
                continue;
            audio.SetTime(T);
            EXPECT_TRUE(show.Update(40, nullptr));
            show.Draw(screen);
        }
    }
    audio.SetTime(ShowEndSeconds());
    EXPECT_FALSE(show.Update(40, nullptr));
    show.Cleanup();
    SDL_FreeSurface(screen);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

TEST(Growth, TenRunsOfTheWholeShowKeepResidentMemoryWithinOneMegabyte)
{
    if (kSanitized)
        GTEST_SKIP() << "the address sanitizer holds freed memory back; its leak checker covers this build";
    const long kAllowedGrowth = 1 << 20;  // bytes
    SdlVideo video;
    RunWholeShow();
    long afterFirst = ResidentBytes();
    for (int run = 2; run <= 10; ++run)
        RunWholeShow();
    long afterTenth = ResidentBytes();
    std::printf("resident after the first run %ld bytes, after the tenth %ld bytes\n", afterFirst, afterTenth);
    EXPECT_LT(afterTenth - afterFirst, kAllowedGrowth)
        << "after the first run " << afterFirst << " bytes, after the tenth " << afterTenth;
}

}  // namespace
