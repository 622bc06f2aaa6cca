/*
 * Runs a tested show and a reference show through the same music times and collects where they
 * differ. MusicTimesThroughTheShow makes the times, RunTwins feeds them to TwinShows::Frame and
 * calls the test's check after each drawn frame, and ExpectWholeShow turns the resulting RunRecord
 * into test expectations. The active resource table is shared state, so it is switched before each
 * show's Init, Update and Cleanup.
 */
#include "support/twin_shows.h"

#include <gtest/gtest.h>

#include <cstring>

#include "media/resources.h"
#include "show/schedule.h"

namespace {

constexpr double kDenseStep = 0.04;    // seconds of music time: 25 frames per second
constexpr double kSparseStep = 1.0;    // seconds, in scenes that do not use the entry under test
constexpr double kPastTheEnd = 0.1;    // seconds after the show's end: before the track's end (263.35 s)
constexpr size_t kMismatchesKept = 5;

int LastScene()
{
    return kSceneCount - 1;
}

// The colour of every pixel: the display format's unused byte is not compared.
Uint32 ColourBits(SDL_Surface* screen)
{
    return screen->format->Rmask | screen->format->Gmask | screen->format->Bmask;
}

// Whether rows [y0, y1) of a and b show a different colour in columns [x0, x1).
bool DifferIn(SDL_Surface* a, SDL_Surface* b, int x0, int x1, int y0, int y1)
{
    // The masks of a serve for both, so the two surfaces must have the same 32-bit layout. Ranges
    // are not clipped; an empty one counts as no difference.
    const Uint32 colour = ColourBits(a);
    for (int y = y0; y < y1; ++y) {
        const auto* rowA = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(a->pixels) + y * a->pitch);
        const auto* rowB = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(b->pixels) + y * b->pitch);
        for (int x = x0; x < x1; ++x) {
            if (((rowA[x] ^ rowB[x]) & colour) != 0)
                return true;
        }
    }
    return false;
}

std::string Describe(const RunRecord& record)
{
    std::string text;
    for (const std::string& m : record.mismatches)
        text += m + "\n";
    return text;
}

// Scene 14 draws nothing: in every run its screen stays as scene 13 left it.
void CheckTheEndDrawsNothing(RunRecord& record, TwinShows& twins, SDL_Surface*& lastOfScene13, double T)
{
    // Each frame of scene 13 replaces the copy, so the last one drawn remains for comparison.
    // Without a copy, when scene 13 was never drawn, the check is skipped.
    if (twins.show.scene == LastScene() - 1) {
        SDL_FreeSurface(lastOfScene13);
        lastOfScene13 = CopyOf(twins.screen);
    } else if (twins.show.scene == LastScene() && lastOfScene13 != nullptr && !SameScreen(twins.screen, lastOfScene13)) {
        Note(record, twins.show, T, "the last scene changed the screen");
    }
}

}  // namespace

bool IsPng(const std::string& name)
{
    const ResourceEntry* entry = EmbeddedEntry(name);
    // The size is tested first so that a shorter entry is not read past its end. A missing entry
    // also gives false, which sends LoadImageEntry to the BMP loader.
    return entry != nullptr && entry->size >= 4 && std::memcmp(entry->bytes, "\x89PNG", 4) == 0;
}

SDL_Surface* LoadImageEntry(const std::string& name)
{
    return IsPng(name) ? LoadPngResource(name.c_str()) : LoadBmpResource(name.c_str());
}

std::vector<double> MusicTimesThroughTheShow(const std::set<int>& denseScenes)
{
    const double pastTheEnd = ShowEndSeconds() + kPastTheEnd;
    std::vector<double> times;
    for (int scene = 0; scene < kSceneCount; ++scene) {
        double start = SceneStartSeconds(scene);
        double end = scene == LastScene() ? pastTheEnd : SceneEndSeconds(scene);
        double step = denseScenes.count(scene) != 0 ? kDenseStep : kSparseStep;
        // Times are computed from the scene's start, not summed, so rounding errors do not build
        // up. A scene from 10.0 to 12.5 at step 1 gives 10, 11 and 12; 12.5 belongs to the next
        // scene.
        for (int k = 0; start + k * step < end; ++k)
            times.push_back(start + k * step);
    }
    times.push_back(pastTheEnd);
    return times;
}

bool SameScreen(SDL_Surface* a, SDL_Surface* b)
{
    return !DifferIn(a, b, 0, a->w, 0, a->h);
}

bool DifferOutside(SDL_Surface* a, SDL_Surface* b, SDL_Rect window)
{
    // Four strips surround the window: full-width rows above and below, then the columns left and
    // right of it. A window at (10, 20) sized 30 by 40 leaves out columns 10 to 39 of rows 20 to
    // 59. It must lie within the screen.
    int right = window.x + window.w;
    int bottom = window.y + window.h;
    return DifferIn(a, b, 0, a->w, 0, window.y) || DifferIn(a, b, 0, a->w, bottom, a->h) ||
           DifferIn(a, b, 0, window.x, window.y, bottom) || DifferIn(a, b, right, a->w, window.y, bottom);
}

SDL_Surface* CopyOf(SDL_Surface* screen)
{
    // The whole pixel block is copied at once, which relies on the new surface having the same
    // pitch and format as the source. The caller frees the copy.
    SDL_Surface* copy = MakeDisplaySurface(screen->w, screen->h);
    std::memcpy(copy->pixels, screen->pixels, static_cast<size_t>(screen->pitch) * screen->h);
    return copy;
}

TwinShows::TwinShows(FaultyResources& tested, FaultyResources& reference) : tested_(tested), reference_(reference)
{
    tested_.Activate();
    show.Init();
    reference_.Activate();
    other.Init();
}

// Runs before the members are destroyed, so the surfaces are freed while SDL is still up. Both
// resource tables must outlive this object, which holds only references to them.
TwinShows::~TwinShows()
{
    tested_.Activate();
    show.Cleanup();
    reference_.Activate();
    other.Cleanup();
    SDL_FreeSurface(screen);
    SDL_FreeSurface(otherScreen);
}

bool TwinShows::Frame(double T, Uint32 elapsedMs)
{
    // Set once for both updates, so the shows see the same music time. The null key state means
    // neither is given any held keys.
    audio.SetTime(T);
    tested_.Activate();
    bool running = show.Update(elapsedMs, nullptr);
    reference_.Activate();
    bool otherRunning = other.Update(elapsedMs, nullptr);
    EXPECT_EQ(running, otherRunning) << "at T = " << T;
    if (running)
        show.Draw(screen);
    if (otherRunning)
        other.Draw(otherScreen);
    return running;
}

void Note(RunRecord& record, const Show& show, double T, const std::string& what)
{
    // Later mismatches are dropped, so the list tells whether there was one, not how many.
    if (record.mismatches.size() < kMismatchesKept)
        record.mismatches.push_back("scene " + std::to_string(show.scene) + " at T = " + std::to_string(T) + ": " + what);
}

RunRecord RunTwins(TwinShows& twins, const std::vector<double>& times,
                   const std::function<void(RunRecord&, double T)>& check)
{
    RunRecord record;
    SDL_Surface* lastOfScene13 = nullptr;
    double previous = 0;
    for (double T : times) {
        // Rounded to the nearest millisecond: a step of 0.04 s gives 40.5, cut to 40. The times
        // must not decrease, as a negative value does not convert to Uint32.
        Uint32 elapsedMs = static_cast<Uint32>((T - previous) * 1000 + 0.5);
        previous = T;
        // The pass that ends the show is neither recorded nor checked. If the times run out first,
        // ended stays false and ExpectWholeShow reports it.
        if (!twins.Frame(T, elapsedMs)) {
            record.ended = true;
            break;
        }
        record.scenesDrawn.insert(twins.show.scene);
        check(record, T);
        CheckTheEndDrawsNothing(record, twins, lastOfScene13, T);
    }
    SDL_FreeSurface(lastOfScene13);
    return record;
}

void ExpectWholeShow(const RunRecord& record)
{
    EXPECT_EQ(record.scenesDrawn.size(), static_cast<size_t>(kSceneCount)) << "every scene is drawn";
    EXPECT_TRUE(record.ended) << "the show ends by itself after the last scene";
    EXPECT_TRUE(record.mismatches.empty()) << Describe(record);
}
