// The music video: the one application of the program. It plays the track,
// reads the track's position every frame as its clock, switches scenes on a
// fixed schedule (or while Space is held), steps the 25-frames-per-second
// animation clock and hands each frame to the current scene's drawer.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <vector>

#include "frame/app.h"
#include "media/image_prefetch.h"
#include "platform/audio/bass.h"
#include "show/schedule.h"

struct ShakeOffset {
    int dx;  // pixels
    int dy;  // pixels
};

class Show : public App {
public:
    static constexpr int kSpriteSlots = 8;
    static constexpr int kFrameSlots = 23;       // the entry after the last frame stays empty
    static constexpr int kAnimationStepMs = 40;  // 25 frames per second

    bool Attach(SDL_Surface* screen) override;
    bool Init() override;
    void Cleanup() override;
    bool Update(Uint32 elapsedMs, const Uint8* keyState) override;
    bool Draw(SDL_Surface* screen) override;

    // Loads the current scene's images into their slots.
    void LoadScene();
    // Frees every image of the current scene and empties all slots.
    void UnloadScene();
    // Seconds of scene time: the music time minus the previous scene's end.
    double SceneTime() const;
    // True once the track that played has ended and been freed.
    bool MusicIsOver() const;
    // In the last seconds of a scene, prepares one more image of the next
    // scene, so that the change to it only takes what is ready.
    void PrefetchNextScene();
    // Advances both shake cursors once and returns the offsets they then point at.
    ShakeOffset ShakeStep();

    int scene = 0;                               // 0..14; kSceneCount means finished
    double musicTime = 0;                        // track position, seconds of music time
    HSTREAM stream = 0;
    double SceneEndTimes[kSceneCount + 1] = {};  // seconds of music time
    SDL_Surface* background = nullptr;
    SDL_Surface* sprites[kSpriteSlots] = {};
    SDL_Surface* frames[kFrameSlots] = {};
    int frameIndex = -1;                         // animation frame to show
    int frameClockMs = 0;                        // ms not yet turned into an animation step
    // Cursors of the shake generator, never reset at scene changes.
    int shakeForward = 0;
    int shakeBackward = 0;
    // Beat state of the opening scene, never reset at scene changes.
    int beatIndex = 0;
    bool shaking = false;

    static constexpr double kPrefetchSeconds = 3.0;   // before a scene's end, music time
private:
    PrefetchedImages prefetched_;
    int prefetchScene_ = -1;                      // the scene whose images are being prepared
    std::vector<ImageRequest> prefetchQueue_;     // its images not prepared yet
    size_t prefetchNext_ = 0;                     // index into prefetchQueue_
};
