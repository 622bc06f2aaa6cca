#include "show/show.h"

#include "frame/frame.h"
#include "media/display_format.h"
#include "media/image_memory.h"
#include "media/resources.h"
#include "platform/debug_print.h"

namespace {

void FreeSlot(SDL_Surface*& slot)
{
    if (slot != nullptr) {
        SDL_FreeSurface(slot);
        slot = nullptr;
    }
}

bool Held(const Uint8* keyState, SDLKey key)
{
    return keyState[key] != 0;
}

// The images a scene loads, in order: its load run with the loaders only
// noting what they are asked for.
std::vector<ImageRequest> ImagesOfScene(int scene)
{
    if (Schedule[scene].load == nullptr)
        return {};
    ImageRequestRecorder recorder;
    Show dry;
    Schedule[scene].load(dry);
    dry.UnloadScene();
    return recorder.requests;
}

}  // namespace

bool Show::Attach(SDL_Surface*)
{
    return false;
}

bool Show::Init()
{
    FrameSetActive(true);
    musicTime = 0;
    scene = 0;
    frameClockMs = 0;
    background = nullptr;
    for (SDL_Surface*& slot : sprites)
        slot = nullptr;
    for (SDL_Surface*& slot : frames)
        slot = nullptr;
    ReserveImageMemory();
    LoadScene();
    frameIndex = -1;
    for (int i = 0; i < kSceneCount; ++i)
        SceneEndTimes[i] = Schedule[i].endSeconds;
    shakeForward = 0;
    shakeBackward = 0;
    beatIndex = 0;
    shaking = false;
    stream = PlayMusicResource("IDR_MUSIC", false);
    return true;
}

void Show::Cleanup()
{
    UnloadScene();
    prefetched_.Clear();
}

bool Show::Update(Uint32 elapsedMs, const Uint8* keyState)
{
    WarmImageMemory();  // a part per frame, until the scenes' image memory is all touched
    musicTime = BASS_ChannelBytes2Seconds(stream, BASS_ChannelGetPosition(stream));
    bool advance = musicTime >= SceneEndTimes[scene];
    if (keyState != nullptr) {
        if (Held(keyState, SDLK_ESCAPE))
            RequestQuit();
        if (Held(keyState, SDLK_SPACE))
            advance = true;
        if (Held(keyState, SDLK_RETURN))
            DebugPrint("scene: %i, next pos: %f\n", scene, musicTime);
    }
    frameClockMs += static_cast<int>(elapsedMs);
    if (frameClockMs >= kAnimationStepMs) {
        frameIndex += 1;
        if (frameIndex >= kFrameSlots || frames[frameIndex] == nullptr)
            frameIndex = 0;
        frameClockMs -= kAnimationStepMs;
    }
    if (MusicIsOver()) {
        UnloadScene();
        scene = kSceneCount;
        return false;
    }
    if (advance) {
        scene += 1;
        frameIndex = 0;
        UnloadScene();
        if (scene >= kSceneCount)
            return false;
        LoadScene();
    }
    PrefetchNextScene();
    return true;
}

// The audio library frees the track where it ends, and from then on its
// position cannot be read: a track that played has ended, even when no
// Update fell inside the last scene's last moments (a minimised window, a
// stalled machine). A track that never started (missing or broken) is not
// over: the scene waits for Space.
bool Show::MusicIsOver() const
{
    return stream != 0 && musicTime < 0;
}

bool Show::Draw(SDL_Surface* screen)
{
    if (screen == nullptr)
        return false;
    if (Schedule[scene].draw != nullptr)
        Schedule[scene].draw(*this, screen, musicTime, SceneTime());
    return true;
}

double Show::SceneTime() const
{
    return scene == 0 ? musicTime : musicTime - SceneEndTimes[scene - 1];
}

void Show::PrefetchNextScene()
{
    const int next = scene + 1;
    if (next >= kSceneCount || musicTime < SceneEndTimes[scene] - kPrefetchSeconds)
        return;
    if (prefetchScene_ != next) {
        prefetched_.Clear();
        prefetchQueue_ = ImagesOfScene(next);
        prefetchNext_ = 0;
        prefetchScene_ = next;
    }
    if (prefetchNext_ < prefetchQueue_.size())
        prefetched_.Prepare(prefetchQueue_[prefetchNext_++]);
}

void Show::LoadScene()
{
    if (prefetchScene_ != scene)
        prefetched_.Clear();
    if (Schedule[scene].load != nullptr) {
        UsePrefetchedImages ready(prefetched_);
        Schedule[scene].load(*this);
    }
    prefetched_.Clear();  // whatever the scene did not take
    prefetchScene_ = -1;
    // Once per image, so that no frame pays for a conversion while blitting.
    background = ConvertForDisplay(background);
    for (SDL_Surface*& slot : sprites)
        slot = ConvertForDisplay(slot);
    for (SDL_Surface*& slot : frames)
        slot = ConvertForDisplay(slot);
}

void Show::UnloadScene()
{
    FreeSlot(background);
    for (SDL_Surface*& slot : frames)
        FreeSlot(slot);
    for (SDL_Surface*& slot : sprites)
        FreeSlot(slot);
}
