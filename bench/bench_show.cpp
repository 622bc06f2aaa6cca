#include "bench_show.h"

#include <cmath>

#include "frame/frame.h"
#include "media/image_memory.h"
#include "platform/audio/bass.h"

namespace {

constexpr int kDefaultOutput = 1;      // BASS device number of the default output
constexpr DWORD kTrackRate = 44100;    // Hz
constexpr DWORD kMidLevel = 0x40004000;  // half of full scale on both channels

int64_t MillisecondsAt(int64_t frame, int fps)
{
    return frame * 1000 / fps;
}

}  // namespace

SDL_Surface* MakeDisplayFormatSurface(int w, int h)
{
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, kScreenDepth, 0x00FF0000, 0x0000FF00, 0x000000FF, 0);
}

BenchShow::BenchShow(int fps) : fps_(fps)
{
    SDL_Init(SDL_INIT_VIDEO);
    screen = MakeDisplayFormatSurface(kScreenWidth, kScreenHeight);
    AudioUseManualClock(true);
    AudioSetManualLevel(kMidLevel);
    BASS_Init(kDefaultOutput, kTrackRate, 0, nullptr, nullptr);
    BASS_Start();
    AudioSetManualPosition(0);
    show.Init();
    // As after the first frames of a live show, which touch the image memory
    // a part per frame: no scene change or frame timed here pays for that.
    while (WarmImageMemory()) {
    }
}

BenchShow::~BenchShow()
{
    show.Cleanup();
    BASS_Free();
    AudioUseManualClock(false);
    AudioUseTrackLevel();
    SDL_FreeSurface(screen);
    SDL_Quit();
}

double BenchShow::FrameTime(int64_t frame) const
{
    return static_cast<double>(frame) / fps_;
}

int64_t BenchShow::FirstFrameFrom(double seconds) const
{
    return static_cast<int64_t>(std::ceil(seconds * fps_));
}

double BenchShow::SceneStart(int scene) const
{
    return scene == 0 ? 0.0 : show.SceneEndTimes[scene - 1];
}

double BenchShow::SceneEnd(int scene) const
{
    return show.SceneEndTimes[scene];
}

bool BenchShow::UpdateTo(int64_t frame)
{
    AudioSetManualPosition(FrameTime(frame));
    Uint32 elapsed = static_cast<Uint32>(MillisecondsAt(frame, fps_) - MillisecondsAt(lastFrame_, fps_));
    lastFrame_ = frame;
    return show.Update(elapsed, nullptr);
}

void BenchShow::Draw()
{
    show.Draw(screen);
}

void BenchShow::JumpToScene(int scene)
{
    int64_t first = FirstFrameFrom(SceneStart(scene));
    while (show.scene < scene) {
        if (!UpdateTo(first))
            return;
    }
}

void BenchShow::ReloadAs(int scene)
{
    show.UnloadScene();
    show.scene = scene;
    show.LoadScene();
}
