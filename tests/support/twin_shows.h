// Whole runs of the show with a resource fault: the show with the fault and a
// reference show, in lock step on one manual clock, each loading through its
// own resource table and drawing into its own screen; what the run saw, and
// the checks every such run ends with.
#pragma once

#include <SDL.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "show/show.h"
#include "support/resource_faults.h"
#include "support/test_support.h"

// Whether the embedded entry holds a PNG (else a BMP).
bool IsPng(const std::string& name);
// The image entry through the loader of its kind; null when it does not load.
SDL_Surface* LoadImageEntry(const std::string& name);

// Music times of a run through the whole show: every frame at 25 frames per
// second in the scenes named, one a second elsewhere; each scene's first
// frame at its start, and a last frame past the show's end, before the
// track's.
std::vector<double> MusicTimesThroughTheShow(const std::set<int>& denseScenes);

// Whether a and b show the same colour everywhere (the display format's unused
// byte is not compared), or anywhere outside `window`.
bool SameScreen(SDL_Surface* a, SDL_Surface* b);
bool DifferOutside(SDL_Surface* a, SDL_Surface* b, SDL_Rect window);
SDL_Surface* CopyOf(SDL_Surface* screen);

class TwinShows {
public:
    TwinShows(FaultyResources& tested, FaultyResources& reference);
    ~TwinShows();

    // One pass of the frame's loop for both at music time T; false once the
    // tested show has ended. Both must end together.
    bool Frame(double T, Uint32 elapsedMs);

    SdlVideo video;
    ManualAudio audio;
    Show show;   // with the fault
    Show other;  // the reference
    SDL_Surface* screen = MakeDisplaySurface();
    SDL_Surface* otherScreen = MakeDisplaySurface();

private:
    FaultyResources& tested_;
    FaultyResources& reference_;
};

// What a run saw, for the checks that follow it.
struct RunRecord {
    std::set<int> scenesDrawn;
    bool ended = false;
    std::vector<std::string> mismatches;  // "scene s at T = ...: what", the first few
};

// Notes a mismatch seen in the tested show's current scene at T.
void Note(RunRecord& record, const Show& show, double T, const std::string& what);

// Runs both shows through `times`; `check` looks at each frame drawn. Every
// run also checks that the last scene draws nothing.
RunRecord RunTwins(TwinShows& twins, const std::vector<double>& times,
                   const std::function<void(RunRecord&, double T)>& check);

// Every scene was drawn, the show ended by itself, and no check noted a mismatch.
void ExpectWholeShow(const RunRecord& record);
