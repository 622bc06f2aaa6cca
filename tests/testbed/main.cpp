// The program as it runs, for live fault tests: the frame and the show of the
// real program, with two test controls read from the environment.
//   VORNAK_TESTBED_FAULTS  entries to break, as BreakAsDescribed reads them
//   VORNAK_TESTBED_SCENE   the scene to start in: Init holds Space for that
//                          many updates, so every scene before it loads and
//                          unloads as it does when skipped
//   VORNAK_TESTBED_TIMING  a file that receives, in milliseconds of the
//                          monotonic clock, when an Update first saw Escape
//                          held ("escape-seen") and when the loop ended
//                          ("loop-ended")
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "frame/frame.h"
#include "show/show.h"
#include "support/resource_faults.h"

namespace {

FaultyResources faults;

// Appends "<event> <milliseconds>" to the timing file, if there is one.
void NoteTime(const char* event)
{
    const char* path = std::getenv("VORNAK_TESTBED_TIMING");
    if (path == nullptr)
        return;
    auto now = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch());
    if (FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s %.3f\n", event, now.count());
        std::fclose(file);
    }
}

class SkippingShow : public Show {
public:
    explicit SkippingShow(int firstScene) : firstScene_(firstScene) {}

    bool Init() override
    {
        Show::Init();
        Uint8 keys[SDLK_LAST] = {};
        keys[SDLK_SPACE] = 1;
        for (int i = 0; i < firstScene_ && scene < kSceneCount - 1; ++i)
            Update(0, keys);
        return true;
    }

    bool Update(Uint32 elapsedMs, const Uint8* keyState) override
    {
        if (keyState != nullptr && keyState[SDLK_ESCAPE] != 0 && !escapeSeen_) {
            escapeSeen_ = true;
            NoteTime("escape-seen");
        }
        return Show::Update(elapsedMs, keyState);
    }

private:
    int firstScene_;
    bool escapeSeen_ = false;
};

int FirstScene()
{
    const char* text = std::getenv("VORNAK_TESTBED_SCENE");
    return text != nullptr ? std::atoi(text) : 0;
}

}  // namespace

int main()
{
    const char* description = std::getenv("VORNAK_TESTBED_FAULTS");
    if (description != nullptr && !BreakAsDescribed(faults, description)) {
        std::fprintf(stderr, "VORNAK_TESTBED_FAULTS: cannot read \"%s\"\n", description);
        return 2;
    }
    FrameStartUp();
    App* show = new (std::nothrow) SkippingShow(FirstScene());
    App* sequence[] = {show, nullptr};
    FrameRunSequence(sequence);
    NoteTime("loop-ended");
    FrameShutDown(show);
}
