/*
 * Plays the show one numbered frame at a time into a memory surface, setting the music position by
 * hand from the frame number. The constructor prepares the clock and sound before the show, and
 * the destructor undoes this in reverse order.
 */
#include "programs/capture/show_capture.h"

#include "frame/frame.h"
#include "platform/audio/bass.h"
#include "programs/capture/frame_clock.h"

namespace {

constexpr int kDefaultOutput = 1;  // BASS device number of the default output
constexpr DWORD kTrackRate = 44100;  // Hz

}  // namespace

SDL_Surface* MakeScreenSurface(int w, int h)
{
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, kScreenDepth, 0x00FF0000, 0x0000FF00, 0x000000FF, 0);
}

ShowCapture::ShowCapture(int fps) : fps_(fps), screen_(MakeScreenSurface(kScreenWidth, kScreenHeight))
{
    AudioUseManualClock(true);
    AudioUseTrackLevel();
    BASS_Init(kDefaultOutput, kTrackRate, 0, nullptr, nullptr);
    BASS_Start();
    AudioSetManualPosition(0);
    show_.Init();
}

ShowCapture::~ShowCapture()
{
    show_.Cleanup();
    BASS_Free();
    AudioUseManualClock(false);
    SDL_FreeSurface(screen_);
}

bool ShowCapture::Step()
{
    // Once Update has reported the end, later calls stop here and move neither the clock nor the
    // show.
    if (finished_)
        return false;
    AudioSetManualPosition(FrameSeconds(next_, fps_));
    if (!show_.Update(FrameElapsedMs(next_, fps_), nullptr)) {
        finished_ = true;
        return false;
    }
    show_.Draw(screen_);
    ++next_;
    return true;
}

bool ShowCapture::RunTo(int64_t frame)
{
    // With next_ at 3, RunTo(5) draws frames 3, 4 and 5; a frame already passed draws nothing and
    // returns true.
    while (next_ <= frame) {
        if (!Step())
            return false;
    }
    return true;
}

double ShowCapture::EndSeconds() const
{
    return show_.SceneEndTimes[Show::kSceneCount - 1];
}

int64_t ShowCapture::FrameCount() const
{
    return FirstFrameFrom(EndSeconds(), fps_);
}
