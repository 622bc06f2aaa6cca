// Whatever image is missing, the show plays on without it: every image entry
// missing in turn, and all at once, through the whole show on the manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "show/schedule.h"
#include "support/twin_shows.h"

namespace {

// Where the credits scene draws its animation frames over its page.
constexpr SDL_Rect kAnimationWindow = {385, 16, 370, 303};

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

// ---- which scenes use which entry ----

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
    const std::vector<double> times = MusicTimesThroughTheShow(ScenesUsing(name));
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
    const std::vector<double> times = MusicTimesThroughTheShow(scenes);
    TwinShows twins(tested, reference);
    SDL_Surface* before = nullptr;  // the screen as the entry's scene found it
    RunRecord record = RunTwins(twins, times, [&](RunRecord& r, double T) {
        const Show& show = twins.show;
        bool inItsScene = scenes.count(show.scene) != 0;
        if (!inItsScene) {
            if (show.scene != kSceneCount - 1 && !SameScreen(twins.screen, twins.otherScreen))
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

INSTANTIATE_TEST_SUITE_P(EveryImageEntry, MissingImage, ::testing::ValuesIn(ImageEntryNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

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
    std::set<int> everyScene;
    for (int s = 0; s < kSceneCount; ++s)
        everyScene.insert(s);
    const std::vector<double> times = MusicTimesThroughTheShow(everyScene);
    TwinShows twins(tested, reference);
    SDL_Surface* lastBeforeCredits = nullptr;
    RunRecord record = RunTwins(twins, times, [&](RunRecord& r, double T) {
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

}  // namespace
