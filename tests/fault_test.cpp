// Whatever is missing or broken, the show plays on without the missing part:
// every image entry missing in turn and all at once, broken bytes of every
// kind, a missing or broken track, all on the manual clock; and leaks, growth
// and the exits that must stay clean.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "media/resources.h"
#include "support/resource_faults.h"
#include "support/test_support.h"

namespace {

constexpr double kDenseStep = 0.04;   // seconds of music time: 25 frames per second
constexpr double kSparseStep = 1.0;   // seconds, in scenes that do not use the entry under test
constexpr double kShowEnd = 263.1;    // seconds: past the last scene's end, before the track's
// Where the credits scene draws its animation frames over its page.
constexpr SDL_Rect kAnimationWindow = {385, 16, 370, 303};

bool IsPng(const std::string& name)
{
    const ResourceEntry* entry = EmbeddedEntry(name);
    return entry != nullptr && entry->size >= 4 && std::memcmp(entry->bytes, "\x89PNG", 4) == 0;
}

SDL_Surface* LoadImageEntry(const std::string& name)
{
    return IsPng(name) ? LoadPngResource(name.c_str()) : LoadBmpResource(name.c_str());
}

// ---- a fully transparent PNG of a given size, stored without compression ----

uint32_t Crc32(const std::vector<uint8_t>& bytes, size_t from)
{
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = from; i < bytes.size(); ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data)
{
    PutBigEndian(png, static_cast<uint32_t>(data.size()));
    size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    PutBigEndian(png, Crc32(png, start));
}

// A zlib stream of stored blocks holding `raw`.
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& raw)
{
    constexpr size_t kMaxStored = 65535;
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t offset = 0;
    do {
        size_t n = std::min(kMaxStored, raw.size() - offset);
        bool last = offset + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + offset, raw.begin() + offset + n);
        offset += n;
    } while (offset < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBigEndian(z, (b << 16) | a);
    return z;
}

std::vector<uint8_t> TransparentPng(int w, int h)
{
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBigEndian(header, static_cast<uint32_t>(w));
    PutBigEndian(header, static_cast<uint32_t>(h));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, not interlaced
    PutChunk(png, "IHDR", header);
    std::vector<uint8_t> rows(static_cast<size_t>(h) * (1 + 4 * static_cast<size_t>(w)), 0);
    PutChunk(png, "IDAT", StoredZlib(rows));
    PutChunk(png, "IEND", {});
    return png;
}

// The same image slot left empty, as a picture: an entry whose every pixel is
// fully transparent, of the entry's own size.
std::vector<uint8_t> InvisibleStandIn(const std::string& name)
{
    SDL_Surface* real = LoadImageEntry(name);
    EXPECT_NE(real, nullptr) << name;
    std::vector<uint8_t> png = TransparentPng(real != nullptr ? real->w : 1, real != nullptr ? real->h : 1);
    SDL_FreeSurface(real);
    return png;
}

// ---- the show, twice, in lock step ----

// Which scenes look each entry up: a show with Space held through every scene.
std::map<std::string, std::set<int>> ScenesLookingUp()
{
    SdlVideo video;
    ManualAudio audio;
    FaultyResources table;
    Show show;
    show.Init();
    std::map<std::string, std::set<int>> scenes;
    for (const std::string& name : table.lookups)
        scenes[name].insert(0);
    Uint8 keys[SDLK_LAST] = {};
    keys[SDLK_SPACE] = 1;
    for (;;) {
        table.lookups.clear();
        if (!show.Update(0, keys))
            break;
        for (const std::string& name : table.lookups)
            scenes[name].insert(show.scene);
    }
    show.Cleanup();
    return scenes;
}

// Music times of a run through the whole show: every frame at 25 frames per
// second in the scenes named, one a second elsewhere; each scene's first
// frame is at its start.
std::vector<double> Schedule(const std::set<int>& denseScenes, const int* sceneEnds)
{
    std::vector<double> times;
    for (int scene = 0; scene < kSceneCount; ++scene) {
        double start = scene == 0 ? 0.0 : sceneEnds[scene - 1];
        double end = scene == kSceneCount - 1 ? kShowEnd : sceneEnds[scene];
        double step = denseScenes.count(scene) != 0 ? kDenseStep : kSparseStep;
        for (int k = 0; start + k * step < end; ++k)
            times.push_back(start + k * step);
    }
    times.push_back(kShowEnd);
    return times;
}

// The colour of every pixel: the display format's unused byte is not compared.
Uint32 ColourBits(SDL_Surface* screen)
{
    return screen->format->Rmask | screen->format->Gmask | screen->format->Bmask;
}

// Whether rows [y0, y1) of a and b show a different colour in columns [x0, x1).
bool DifferIn(SDL_Surface* a, SDL_Surface* b, int x0, int x1, int y0, int y1)
{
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

bool SameScreen(SDL_Surface* a, SDL_Surface* b)
{
    return !DifferIn(a, b, 0, a->w, 0, a->h);
}

// Whether a and b show a different colour anywhere outside `window`.
bool DifferOutside(SDL_Surface* a, SDL_Surface* b, SDL_Rect window)
{
    int right = window.x + window.w;
    int bottom = window.y + window.h;
    return DifferIn(a, b, 0, a->w, 0, window.y) || DifferIn(a, b, 0, a->w, bottom, a->h) ||
           DifferIn(a, b, 0, window.x, window.y, bottom) || DifferIn(a, b, right, a->w, window.y, bottom);
}

SDL_Surface* CopyOf(SDL_Surface* screen)
{
    SDL_Surface* copy = MakeDisplaySurface(screen->w, screen->h);
    std::memcpy(copy->pixels, screen->pixels, static_cast<size_t>(screen->pitch) * screen->h);
    return copy;
}

// Two shows on one manual clock, each loading through its own resource table
// and drawing into its own screen.
class TwinShows {
public:
    TwinShows(FaultyResources& tested, FaultyResources& reference) : tested_(tested), reference_(reference)
    {
        tested_.Activate();
        show.Init();
        reference_.Activate();
        other.Init();
    }
    ~TwinShows()
    {
        tested_.Activate();
        show.Cleanup();
        reference_.Activate();
        other.Cleanup();
        SDL_FreeSurface(screen);
        SDL_FreeSurface(otherScreen);
    }

    // One pass of the frame's loop for both at music time T; false once the
    // tested show has ended. Both must end together.
    bool Frame(double T, Uint32 elapsedMs)
    {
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

    SdlVideo video;
    ManualAudio audio;
    Show show;                                   // with the fault
    Show other;                                  // the reference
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
    std::vector<std::string> mismatches;  // "scene s at T: what"
};

void Note(RunRecord& record, const Show& show, double T, const std::string& what)
{
    if (record.mismatches.size() < 5)
        record.mismatches.push_back("scene " + std::to_string(show.scene) + " at T = " + std::to_string(T) + ": " + what);
}

std::string Describe(const RunRecord& record)
{
    std::string text;
    for (const std::string& m : record.mismatches)
        text += m + "\n";
    return text;
}

int LastScene()
{
    return kSceneCount - 1;
}

// Scene 14 draws nothing: in every run its screen stays as scene 13 left it.
void CheckTheEndDrawsNothing(RunRecord& record, TwinShows& twins, SDL_Surface*& lastOfScene13, double T)
{
    if (twins.show.scene == LastScene() - 1) {
        SDL_FreeSurface(lastOfScene13);
        lastOfScene13 = CopyOf(twins.screen);
    } else if (twins.show.scene == LastScene() && lastOfScene13 != nullptr && !SameScreen(twins.screen, lastOfScene13)) {
        Note(record, twins.show, T, "the last scene changed the screen");
    }
}

// Runs both shows through the schedule; `check` compares each frame drawn.
template <typename Check>
RunRecord RunTwins(TwinShows& twins, const std::vector<double>& times, Check check)
{
    RunRecord record;
    SDL_Surface* lastOfScene13 = nullptr;
    double previous = 0;
    for (double T : times) {
        Uint32 elapsedMs = static_cast<Uint32>((T - previous) * 1000 + 0.5);
        previous = T;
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

const std::map<std::string, std::set<int>>& Census()
{
    static const std::map<std::string, std::set<int>> census = ScenesLookingUp();
    return census;
}

std::set<int> ScenesUsing(const std::string& name)
{
    auto found = Census().find(name);
    return found != Census().end() ? found->second : std::set<int>{};
}

int SceneEnds(int scene)
{
    static const int ends[kSceneCount] = {31, 41, 62, 72, 82, 124, 134, 155, 165, 186, 196, 227, 238, 258, 263};
    return ends[scene];
}

std::vector<double> ScheduleFor(const std::set<int>& denseScenes)
{
    int ends[kSceneCount];
    for (int s = 0; s < kSceneCount; ++s)
        ends[s] = SceneEnds(s);
    return Schedule(denseScenes, ends);
}

// Pictures placed by another picture's size: without that one they draw
// nothing either. The moon circles the earth's position, which is computed
// from the earth's size.
const std::map<std::string, std::vector<std::string>> kPlacedBy = {
    {"IDR_JORDEN", {"IDR_MOON"}},
};

// ---- every image entry missing in turn ----

class MissingImage : public ::testing::TestWithParam<std::string> {};

// A missing picture draws exactly as a fully transparent one of its size would:
// nothing of it (nor of what is placed by its size), and everything else as
// always, through the whole show.
void RunWithoutPicture(const std::string& name)
{
    FaultyResources reference;
    reference.Substitute(name, InvisibleStandIn(name));
    auto dependents = kPlacedBy.find(name);
    if (dependents != kPlacedBy.end()) {
        for (const std::string& dependent : dependents->second)
            reference.Substitute(dependent, InvisibleStandIn(dependent));
    }
    FaultyResources tested;
    tested.Break(name, Fault::Missing);
    // Before the twins start: finding the scenes runs shows of its own, whose
    // audio teardown would free the twins' streams.
    const std::vector<double> times = ScheduleFor(ScenesUsing(name));
    TwinShows twins(tested, reference);
    RunRecord record = RunTwins(twins, times, [&](RunRecord& r, double T) {
        if (!SameScreen(twins.screen, twins.otherScreen))
            Note(r, twins.show, T, "differs from the show with an invisible " + name);
    });
    ExpectWholeShow(record);
}

// Where the missing bitmap belongs in the tested show: the background or an
// animation frame (-1: neither).
int MissingFrameSlot(const Show& tested, const Show& reference)
{
    for (int i = 0; i < Show::kFrameSlots; ++i) {
        if (tested.frames[i] == nullptr && reference.frames[i] != nullptr)
            return i;
    }
    return -1;
}

// A missing bitmap: before its scene the show draws as always; a missing page
// leaves what was on screen where nothing else is drawn over it; a missing
// animation frame ends the animation before it; after its scene the show
// draws as always again.
void RunWithoutBitmap(const std::string& name)
{
    FaultyResources reference;
    FaultyResources tested;
    tested.Break(name, Fault::Missing);
    std::set<int> scenes = ScenesUsing(name);
    TwinShows twins(tested, reference);
    SDL_Surface* before = nullptr;  // the screen as the entry's scene found it
    RunRecord record = RunTwins(twins, ScheduleFor(scenes), [&](RunRecord& r, double T) {
        const Show& show = twins.show;
        bool inItsScene = scenes.count(show.scene) != 0;
        if (!inItsScene) {
            if (show.scene != LastScene() && !SameScreen(twins.screen, twins.otherScreen))
                Note(r, show, T, "differs from the show with " + name + " outside its scene");
        } else {
            bool pageMissing = show.background == nullptr && twins.other.background != nullptr;
            int frameSlot = MissingFrameSlot(show, twins.other);
            bool animated = show.frames[0] != nullptr || twins.other.frames[0] != nullptr;
            SDL_Rect window = animated ? kAnimationWindow : SDL_Rect{0, 0, 0, 0};  // w = 0: nothing drawn over the page
            if (pageMissing && before != nullptr && DifferOutside(twins.screen, before, window))
                Note(r, show, T, "without its page the scene drew outside its animation");
            if (frameSlot >= 0 && show.frameIndex >= std::max(frameSlot, 1))
                Note(r, show, T, "the animation went past the missing frame " + std::to_string(frameSlot));
            if (frameSlot >= 0 && DifferOutside(twins.screen, twins.otherScreen, kAnimationWindow))
                Note(r, show, T, "a missing frame changed the page around the animation");
            if (!pageMissing && frameSlot < 0)
                Note(r, show, T, name + " is neither a page nor an animation frame");
        }
        if (scenes.count(show.scene + 1) != 0) {
            SDL_FreeSurface(before);
            before = CopyOf(twins.screen);
        }
    });
    SDL_FreeSurface(before);
    ExpectWholeShow(record);
}

TEST_P(MissingImage, ShowRunsEverySceneAndDrawsWhatRemains)
{
    const std::string name = GetParam();
    if (IsPng(name))
        RunWithoutPicture(name);
    else
        RunWithoutBitmap(name);
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info)
{
    return info.param;
}

INSTANTIATE_TEST_SUITE_P(EveryImageEntry, MissingImage, ::testing::ValuesIn(ImageEntryNames()), TestName);

TEST(MissingImages, EveryEntryTheShowLoadsIsInTheMatrix)
{
    std::vector<std::string> images = ImageEntryNames();
    for (const auto& [name, scenes] : Census()) {
        bool inMatrix = std::find(images.begin(), images.end(), name) != images.end();
        EXPECT_TRUE(inMatrix || name == kTrackEntry) << name;
    }
    EXPECT_FALSE(images.empty());
}

// ---- all at once ----

// With every picture missing the first twelve scenes draw what a show of
// invisible pictures draws; without the bitmaps the credits draw nothing, so
// the screen keeps what scene 11 left until the show ends.
TEST(MissingImages, AllAtOnceTheShowStillRunsEveryScene)
{
    FaultyResources reference;
    FaultyResources tested;
    for (const std::string& name : ImageEntryNames()) {
        if (IsPng(name))
            reference.Substitute(name, InvisibleStandIn(name));
        tested.Break(name, Fault::Missing);
    }
    const int firstBitmapScene = 12;
    TwinShows twins(tested, reference);
    SDL_Surface* lastBeforeCredits = nullptr;
    std::set<int> everyScene;
    for (int s = 0; s < kSceneCount; ++s)
        everyScene.insert(s);
    RunRecord record = RunTwins(twins, ScheduleFor(everyScene), [&](RunRecord& r, double T) {
        if (twins.show.scene < firstBitmapScene) {
            if (!SameScreen(twins.screen, twins.otherScreen))
                Note(r, twins.show, T, "differs from the show of invisible pictures");
            SDL_FreeSurface(lastBeforeCredits);
            lastBeforeCredits = CopyOf(twins.screen);
        } else if (lastBeforeCredits != nullptr && !SameScreen(twins.screen, lastBeforeCredits)) {
            Note(r, twins.show, T, "a credits scene drew without its bitmaps");
        }
    });
    SDL_FreeSurface(lastBeforeCredits);
    ExpectWholeShow(record);
}

// ---- broken bytes ----

const Fault kBrokenBytes[] = {Fault::Empty, Fault::Truncated, Fault::GarbledHeader, Fault::WrongKind};

// Broken bytes of every kind in every image entry: the loader gives null and
// the program says nothing (the PNG decoder's own library writes its error
// line on standard error; that one is not the program's).
TEST(BrokenImages, EveryKindOfBrokenBytesInEveryEntryLoadsAsNothing)
{
    SdlVideo video;
    StderrCapture err;
    for (const std::string& name : ImageEntryNames()) {
        for (Fault fault : kBrokenBytes) {
            FaultyResources table;
            table.Break(name, fault);
            SDL_Surface* image = LoadImageEntry(name);
            EXPECT_EQ(image, nullptr) << name << " " << FaultName(fault);
            SDL_FreeSurface(image);
        }
    }
    std::stringstream lines(err.Text());
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line.rfind("libpng error: ", 0), 0u) << line;
}

// The whole show with every image broken one way draws exactly what it draws
// with every image missing.
class BrokenImagesAllAtOnce : public ::testing::TestWithParam<Fault> {};

TEST_P(BrokenImagesAllAtOnce, DrawLikeMissingOnes)
{
    FaultyResources missing;
    FaultyResources broken;
    for (const std::string& name : ImageEntryNames()) {
        missing.Break(name, Fault::Missing);
        broken.Break(name, GetParam());
    }
    TwinShows twins(broken, missing);
    RunRecord record = RunTwins(twins, ScheduleFor({}), [&](RunRecord& r, double T) {
        if (!SameScreen(twins.screen, twins.otherScreen))
            Note(r, twins.show, T, "differs from the show with every image missing");
    });
    ExpectWholeShow(record);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, BrokenImagesAllAtOnce, ::testing::ValuesIn(kBrokenBytes),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                             std::string name = FaultName(info.param);
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

// ---- the track ----

struct TrackFault {
    const char* label;
    Fault fault;
};

const TrackFault kTrackFaults[] = {
    {"Missing", Fault::Missing},
    {"Empty", Fault::Empty},
    {"GarbledHeader", Fault::GarbledHeader},
    {"APicture", Fault::WrongKind},
};

class BrokenTrack : public ::testing::TestWithParam<TrackFault> {};

bool QuitRequested()
{
    SDL_Event event;
    bool quit = false;
    while (SDL_PollEvent(&event))
        quit = quit || event.type == SDL_QUIT;
    return quit;
}

// No stream: the clock never reaches scene 0's end, so scene 0 lasts until
// Space, which still races through every scene; Escape still quits.
TEST_P(BrokenTrack, GivesStreamZeroAndSceneZeroLastsUntilSpaceOrEscape)
{
    FaultyResources table;
    table.Break(kTrackEntry, GetParam().fault);
    StderrCapture err;
    ShowRig rig;
    EXPECT_EQ(rig.show.stream, 0u);
    for (double T = 0; T <= 300; T += 5) {
        ASSERT_TRUE(rig.Frame(T, 5000));
        EXPECT_EQ(rig.show.scene, 0) << "at T = " << T;
        EXPECT_LT(rig.show.musicTime, 31.0);
    }
    rig.keys[SDLK_ESCAPE] = 1;
    QuitRequested();
    EXPECT_TRUE(rig.Frame(300));
    EXPECT_TRUE(QuitRequested()) << "Escape pushes a quit event";
    rig.keys[SDLK_ESCAPE] = 0;
    rig.keys[SDLK_SPACE] = 1;
    int updates = 0;
    while (rig.Frame(300) && updates < 100)
        ++updates;
    EXPECT_EQ(updates, kSceneCount - 1) << "Space takes one scene per update to the end";
    EXPECT_EQ(err.Text(), "") << "a broken track is not reported";
}

INSTANTIATE_TEST_SUITE_P(EveryKind, BrokenTrack, ::testing::ValuesIn(kTrackFaults),
                         [](const ::testing::TestParamInfo<TrackFault>& info) { return std::string(info.param.label); });

// A track cut short still plays; where it ends the audio library frees it,
// and the show ends there as it does at the end of the whole track.
TEST(BrokenTrack, CutShortTheShowEndsWhereTheTrackEnds)
{
    FaultyResources table;
    table.Break(kTrackEntry, Fault::Truncated);
    ShowRig rig;
    ASSERT_NE(rig.show.stream, 0u) << "half a track is still a track";
    double endedAt = -1;
    for (double T = 0; T <= 300; T += 0.5) {
        if (!rig.Frame(T, 500)) {
            endedAt = T;
            break;
        }
        ASSERT_GE(rig.show.musicTime, 0) << "a position at T = " << T;
    }
    ASSERT_GT(endedAt, 0) << "the cut track ended the show";
    EXPECT_LT(endedAt, 200) << "where the cut track ends, not on the schedule";
    EXPECT_EQ(rig.show.scene, kSceneCount);
}

// ---- leaks and growth ----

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
        double start = scene == 0 ? 0 : SceneEnds(scene - 1);
        for (double t : kFramesAtSceneTimes) {
            if (start + t >= SceneEnds(scene))
                continue;
            audio.SetTime(start + t);
            EXPECT_TRUE(show.Update(40, nullptr));
            show.Draw(screen);
        }
    }
    audio.SetTime(SceneEnds(kSceneCount - 1));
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

// ---- exits while the silent sink plays ----

// Runs `body` in a child process; its exit status, or 128 + the signal.
template <typename Body>
int StatusOfChild(Body body)
{
    pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(99);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Without an audio device the track plays into a silent sink on a thread of
// its own. The fatal exits leave with status 1 while it runs, not with an abort.
TEST(SilentSink, AFatalExitWhileItPlaysEndsWithStatusOne)
{
    int status = StatusOfChild([] {
        setenv("SDL_AUDIODRIVER", "nonesuch", 1);
        int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 2);
        BASS_Init(1, 44100, 0, nullptr, nullptr);
        BASS_Start();
        PlayMusicResource(kTrackEntry, false);
        std::exit(1);
    });
    EXPECT_EQ(status, 1);
}

}  // namespace
