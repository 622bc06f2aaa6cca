// A scene's images are prepared over the frames before it starts, and the
// change to it only takes what is ready: the same images, nothing looked up.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "media/display_format.h"
#include "media/image_prefetch.h"
#include "media/resources.h"
#include "support/resource_faults.h"
#include "support/test_support.h"

namespace {

// Scene loading is checked at three levels: the image requests a scene's load makes, the surfaces
// PrefetchedImages hands over, and two whole shows that reach the same scene by different ways.
// Store lookups are counted through a FaultyResources table, whose list is cleared just before the
// step under test, so that what remains in it belongs to that step. SamePixels decides whether two
// surfaces are the same image, for single pictures and for the slots of the two shows alike.
std::vector<std::string> Names(const std::vector<ImageRequest>& requests)
{
    std::vector<std::string> names;
    for (const ImageRequest& r : requests)
        names.push_back(r.name);
    return names;
}

std::vector<std::string> CreditsImages()
{
    // The picture comes first, then IDR_GLIMMO1 to IDR_GLIMMO21: 22 names, whose order counts
    // because the lists are compared whole.
    std::vector<std::string> names = {"IDR_CREDITS1"};
    for (int i = 1; i <= 21; ++i)
        names.push_back("IDR_GLIMMO" + std::to_string(i));
    return names;
}

// What each scene loads, in order, as the scene descriptions list it.
TEST(SceneImages, EachSceneAsksForItsImagesInTheirOrder)
{
    SdlVideo video;
    const std::vector<std::vector<std::string>> expected = {
        {"IDR_GUUR", "IDR_LOADING", "IDR_KRUMLO"},
        {"IDR_MUSHUVUD", "IDR_KRUMLO"},
        {"IDR_FLAGGA", "IDR_HUS", "IDR_TAG", "IDR_ROK", "IDR_ROKSMALL"},
        {"IDR_RYMDEN", "IDR_JORDEN", "IDR_MARS", "IDR_MOON", "IDR_SOLEN"},
        {"IDR_INGET", "IDR_STOROST"},
        {"IDR_OSTLITEN", "IDR_MUSSPRING", "IDR_PUPILL", "IDR_OGON", "IDR_MUSSPRINGR"},
        {"IDR_BRUNN", "IDR_ASNA"},
        {"IDR_FLOD", "IDR_BAT"},
        {"IDR_CYMBAL", "IDR_PUKA", "IDR_MPUKA", "IDR_SPUKA"},
        {"IDR_MUSMOR"},
        {"IDR_PIANO"},
        {"IDR_SANG", "IDR_ZZZ"},
        CreditsImages(),
        {"IDR_CREDITS2"},
        {},
    };
    // Stops here when the schedule and the table differ in length, before expected[scene] could be
    // read past its end.
    ASSERT_EQ(expected.size(), static_cast<size_t>(kSceneCount));
    for (int scene = 0; scene < kSceneCount; ++scene) {
        Show dry;
        // A new recorder for each scene starts with no requests, and it has to exist before load
        // runs to collect them. A scene whose load is null leaves the list empty and matches only
        // an empty row.
        ImageRequestRecorder recorder;
        if (Schedule[scene].load != nullptr)
            Schedule[scene].load(dry);
        dry.UnloadScene();
        EXPECT_EQ(Names(recorder.requests), expected[scene]) << "scene " << scene;
    }
}

bool SamePixels(SDL_Surface* a, SDL_Surface* b)
{
    if (a->w != b->w || a->h != b->h || a->pitch != b->pitch || a->flags != b->flags)
        return false;
    const SDL_PixelFormat* fa = a->format;
    const SDL_PixelFormat* fb = b->format;
    // Equal bytes mean equal colours only under the same depth, masks and colour key, so these are
    // compared before the pixels.
    if (fa->BitsPerPixel != fb->BitsPerPixel || fa->Rmask != fb->Rmask || fa->Amask != fb->Amask ||
        fa->colorkey != fb->colorkey)
        return false;
    // Pitch and height are known to be equal by now, so this length fits both surfaces; padding at
    // the end of a row is compared too.
    return std::memcmp(a->pixels, b->pixels, static_cast<size_t>(a->pitch) * a->h) == 0;
}

// A prepared image is what loading and converting it at the change gives.
TEST(PrefetchedImages, APreparedImageEqualsOneLoadedAndConvertedThen)
{
    SdlVideo video;
    const ImageRequest cases[] = {
        {ImageFormat::Png, "IDR_GUUR"},      // alpha, interlaced
        {ImageFormat::Png, "IDR_KRUMLO"},    // RGB without alpha
        {ImageFormat::Png, "IDR_RYMDEN"},    // full screen
        {ImageFormat::Bmp, "IDR_GLIMMO3"},   // 24-bit
        {ImageFormat::Bmp, "IDR_CREDITS2"},
    };
    for (const ImageRequest& c : cases) {
        PrefetchedImages images;
        images.Prepare(c);
        // No UsePrefetchedImages is in scope here, so this load leaves the prepared image for the
        // Take below.
        SDL_Surface* loaded = ConvertForDisplay(c.format == ImageFormat::Png ? LoadPngResource(c.name.c_str())
                                                                            : LoadBmpResource(c.name.c_str()));
        SDL_Surface* prepared = images.Take(c.format, c.name.c_str());
        ASSERT_NE(prepared, nullptr) << c.name;
        ASSERT_NE(loaded, nullptr) << c.name;
        EXPECT_TRUE(SamePixels(prepared, loaded)) << c.name;
        EXPECT_EQ(images.Take(c.format, c.name.c_str()), nullptr) << c.name << " is handed over once";
        SDL_FreeSurface(prepared);
        SDL_FreeSurface(loaded);
    }
}

TEST(PrefetchedImages, TheLoadersTakeThemOnlyWhileInUse)
{
    SdlVideo video;
    PrefetchedImages images;
    images.Prepare({ImageFormat::Png, "IDR_ZZZ"});
    // Made after Prepare, so the lookup that preparing needs is not counted.
    FaultyResources table;
    SDL_Surface* outside = LoadPngResource("IDR_ZZZ");
    EXPECT_EQ(table.lookups.size(), 1u) << "decoded from the store";
    table.lookups.clear();
    SDL_Surface* inside = nullptr;
    {
        UsePrefetchedImages use(images);
        inside = LoadPngResource("IDR_ZZZ");
        // The first load took the prepared image away, so this one goes back to the store: the
        // single lookup expected below.
        SDL_Surface* second = LoadPngResource("IDR_ZZZ");
        EXPECT_NE(second, inside) << "a second load is an image of its own";
        SDL_FreeSurface(second);
    }
    EXPECT_EQ(table.lookups.size(), 1u) << "only the second load looked the entry up";
    SDL_FreeSurface(inside);
    SDL_FreeSurface(outside);
}

constexpr double kFrameSeconds = 1.0 / 60;

// Frames at 60 fps through the last seconds of the scene before `scene`.
void PlayUpToTheStartOf(ShowRig& rig, int scene)
{
    const double end = SceneStartSeconds(scene);
    // Starts half a second ahead of the prefetch window, so the window is played from its
    // beginning.
    rig.JumpTo(end - Show::kPrefetchSeconds - 0.5);
    // Stopping half a frame short of the end keeps rounding from adding a frame at the change
    // itself, which the caller plays and measures.
    for (double T = end - Show::kPrefetchSeconds - 0.5; T < end - kFrameSeconds / 2; T += kFrameSeconds)
        ASSERT_TRUE(rig.Frame(T));
}

// Every slot's image, in a fixed order.
std::vector<SDL_Surface*> Slots(Show& show)
{
    std::vector<SDL_Surface*> slots = {show.background};
    slots.insert(slots.end(), std::begin(show.sprites), std::end(show.sprites));
    slots.insert(slots.end(), std::begin(show.frames), std::end(show.frames));
    return slots;
}

TEST(PrefetchedImages, AfterTheSecondsBeforeASceneItsChangeLooksNothingUpAndLoadsTheSameImages)
{
    // Scene 0 has no scene before it to prepare in, and the last one asks for no images.
    for (int scene = 1; scene < kSceneCount - 1; ++scene) {
        SCOPED_TRACE("scene " + std::to_string(scene));
        FaultyResources table;
        ShowRig played;
        PlayUpToTheStartOf(played, scene);
        // Forgets the lookups made while preparing; from here on only the frame of the change
        // counts.
        table.lookups.clear();
        ASSERT_TRUE(played.Frame(SceneStartSeconds(scene)));
        ASSERT_EQ(played.show.scene, scene);
        EXPECT_TRUE(table.lookups.empty()) << "looked up at the change: " << table.lookups.front();

        ShowRig skipped;  // Space before the prefetch window: everything loaded at the change
        skipped.keys[SDLK_SPACE] = 1;
        while (skipped.show.scene < scene)
            ASSERT_TRUE(skipped.Frame(0.5));
        std::vector<SDL_Surface*> a = Slots(played.show), b = Slots(skipped.show);
        for (size_t i = 0; i < a.size(); ++i) {
            // Stops on a slot filled in one show only, so b[i] is not null whenever a[i] is not.
            ASSERT_EQ(a[i] == nullptr, b[i] == nullptr) << "slot " << i;
            if (a[i] != nullptr && a[i]->format->Amask == 0) {  // canvases hold the last fade, not the image
                EXPECT_TRUE(SamePixels(a[i], b[i])) << "slot " << i;
            }
        }
    }
}

}  // namespace
