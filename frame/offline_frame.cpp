/*
 * Runs an application by setting the manual audio clock before each update, then drawing into a
 * surface owned here. Step takes its times from the frame counter, and RunTo repeats Step.
 */
#include "frame/offline_frame.h"

#include "frame/frame_clock.h"
#include "media/display_format.h"
#include "platform/audio/bass.h"
#include "platform/audio/manual_clock.h"

namespace {

constexpr int kDefaultOutput = 1;     // the device number BASS_Init is given live
constexpr DWORD kTrackRate = 44100;   // Hz

}  // namespace

OfflineFrame::OfflineFrame(App& app, int fps) : app_(app), fps_(fps), screen_(MakeDisplaySurface())
{
    AudioUseManualClock(true);
    AudioUseTrackLevel();
    BASS_Init(kDefaultOutput, kTrackRate, 0, nullptr, nullptr);
    BASS_Start();
    AudioSetManualPosition(0);
    app_.Attach(screen_);
    app_.Init();
}

OfflineFrame::~OfflineFrame()
{
    // Comes first, while the audio layer and the attached screen still exist.
    app_.Cleanup();
    BASS_Free();
    AudioUseManualClock(false);
    SDL_FreeSurface(screen_);
}

bool OfflineFrame::UpdateAt(double seconds, Uint32 elapsedMs, const Uint8* keyState)
{
    AudioSetManualPosition(seconds);
    return app_.Update(elapsedMs, keyState);
}

void OfflineFrame::Draw()
{
    app_.Draw(screen_);
}

bool OfflineFrame::PassAt(double seconds, Uint32 elapsedMs, const Uint8* keyState)
{
    if (!UpdateAt(seconds, elapsedMs, keyState))
        return false;
    Draw();
    return true;
}

bool OfflineFrame::Step()
{
    if (ended_)
        return false;
    if (!PassAt(FrameSeconds(next_, fps_), FrameElapsedMs(next_, fps_), nullptr)) {
        ended_ = true;
        return false;
    }
    // Advances only after a drawn frame, so the pass that ends the application is not counted.
    ++next_;
    return true;
}

bool OfflineFrame::RunTo(int64_t frame)
{
    // next_ is the frame still to run: RunTo(0) on a new object steps once, and a frame already
    // passed returns true without redrawing.
    while (next_ <= frame) {
        if (!Step())
            return false;
    }
    return true;
}
