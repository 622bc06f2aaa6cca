// Images converted once at load into the display's format by what their
// pixels need, drawing exactly what the decoded image draws.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "media/display_format.h"
#include "media/fade.h"
#include "support/test_support.h"

namespace {

// Builds small images in memory, passes them through ConvertForDisplay and checks the format, the
// colour key and the drawn pixels of what comes back. A copy taken beforehand is the reference: it
// and the result are blitted onto identical patterned screens and compared pixel by pixel. Further
// tests cover fade canvases, the opacity scan and the images the show loads for each scene. The
// pattern images keep red in the lowest byte and the display does not, so conversion has to move
// channels as well.
constexpr Uint32 kDisplayRed = 0x00FF0000, kDisplayGreen = 0x0000FF00, kDisplayBlue = 0x000000FF;

// A 32-bit RGBA image (red low byte) of varied colours; alpha from `alphaOf`.
template <typename AlphaOf>
SDL_Surface* PatternImage(int w, int h, AlphaOf alphaOf)
{
    SDL_Surface* s = MakeSurface32(w, h, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
    // Components beyond 255 wrap when passed as Uint8: x = 39, y = 29 gives red 302, stored as 46.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPixel(s, x, y, SDL_MapRGBA(s->format, x * 7 + y, y * 5, (x ^ y) & 0xFF, alphaOf(x, y)));
    return s;
}

// A 24-bit image (as the BMP and the RGB PNG decode) of varied colours, with
// pure red where `red` says.
template <typename Red>
SDL_Surface* Pattern24(int w, int h, Red red)
{
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 24, 0x000000FF, 0x0000FF00, 0x00FF0000, 0);
    for (int y = 0; y < h; ++y) {
        auto* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < w; ++x) {
            bool key = red(x, y);
            // An ordinary pixel must not turn into the key colour by accident. In the
            // 40-pixel-wide cases its red reaches at most 39 * 3 + 1 = 118, so 255 comes only from
            // `red`.
            row[x * 3] = key ? 255 : static_cast<Uint8>(x * 3 + 1);
            row[x * 3 + 1] = key ? 0 : static_cast<Uint8>(y * 2);
            row[x * 3 + 2] = key ? 0 : static_cast<Uint8>(x + y);
        }
    }
    return s;
}

SDL_Surface* Copy(SDL_Surface* s)
{
    SDL_Surface* copy = SDL_ConvertSurface(s, s->format, s->flags);
    // Reapplies the key so the copy leaves out the same pixels; the value carries over because
    // both surfaces share one format.
    if (s->flags & SDL_SRCCOLORKEY)
        SDL_SetColorKey(copy, SDL_SRCCOLORKEY, s->format->colorkey);
    return copy;
}

// What `image` draws at (x, y) on a display surface holding a pattern.
SDL_Surface* DrawnOnPattern(SDL_Surface* image, Sint16 x, Sint16 y)
{
    SDL_Surface* screen = MakeDisplaySurface(64, 48);
    for (int py = 0; py < screen->h; ++py)
        for (int px = 0; px < screen->w; ++px)
            SetPixel(screen, px, py, SDL_MapRGB(screen->format, px * 4, 255 - py, 99));
    // SDL takes only the position from this rectangle and writes the clipped result back into it,
    // so it is a local, not the caller's.
    SDL_Rect where = {x, y, 0, 0};
    SDL_BlitSurface(image, nullptr, screen, &where);
    return screen;
}

// The first pixel whose colour differs, as text; empty when none does.
std::string FirstDifference(SDL_Surface* a, SDL_Surface* b)
{
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x)
            if (!(ColourAt(a, x, y) == ColourAt(b, x, y))) {
                std::ostringstream text;
                text << "(" << x << ", " << y << "): " << ColourAt(a, x, y) << " vs " << ColourAt(b, x, y);
                return text.str();
            }
    return "";
}

bool IsDisplayFormat(const SDL_Surface* s)
{
    const SDL_PixelFormat* f = s->format;
    // The alpha flag would let a blit blend the whole surface even with no alpha mask, so both
    // must be absent.
    return f->BitsPerPixel == 32 && f->Rmask == kDisplayRed && f->Gmask == kDisplayGreen && f->Bmask == kDisplayBlue &&
           f->Amask == 0 && (s->flags & SDL_SRCALPHA) == 0;
}

struct Case {
    const char* name;
    SDL_Surface* (*make)();
    // False also demands the very same surface back; true demands only the resulting format, not a
    // new surface.
    bool converted;  // into the display's format
    bool keyed;
};

const Case kCases[] = {
    {"RGB, 24 bits", [] { return Pattern24(40, 30, [](int, int) { return false; }); }, true, false},
    {"colour-keyed, 24 bits", [] {
         SDL_Surface* s = Pattern24(40, 30, [](int x, int y) { return (x + y) % 3 == 0 || x < 4; });
         SDL_SetColorKey(s, SDL_SRCCOLORKEY, SDL_MapRGB(s->format, 255, 0, 0));
         return s;
     }, true, true},
    {"RGBA, opaque everywhere", [] { return PatternImage(40, 30, [](int, int) { return 255; }); }, true, false},
    {"RGBA, one pixel at 254", [] {
         // The last pixel in row order, one step below opaque: a scan that ends early or tolerates
         // nearly opaque alpha would convert this image.
         return PatternImage(40, 30, [](int x, int y) { return x == 39 && y == 29 ? 254 : 255; });
     }, false, false},
    {"RGBA, anti-aliased edges", [] {
         return PatternImage(40, 30, [](int x, int) { return x < 3 ? x * 100 : 255; });
     }, false, false},
    {"RGBA, transparent and opaque only", [] {
         // Alpha of only 0 and 255 could be expressed by a colour key, yet the image must keep its
         // alpha channel.
         return PatternImage(40, 30, [](int x, int y) { return (x + y) % 2 ? 0 : 255; });
     }, false, false},
    {"display format already", [] { return MakeSurface32(40, 30, kDisplayRed, kDisplayGreen, kDisplayBlue, 0, 0x123456); },
     true, false},
};

}  // namespace

TEST(ConvertForDisplay, ConvertsByWhatThePixelsNeedAndDrawsTheSamePixels)
{
    SdlVideo video;
    // The first place fits the 64 by 48 screen; the second clips at right and bottom (30 + 40 =
    // 70, 25 + 30 = 55), the third at left and top.
    const SDL_Rect places[] = {{0, 0, 0, 0}, {30, 25, 0, 0}, {-7, -5, 0, 0}};
    for (const Case& c : kCases) {
        SDL_Surface* image = c.make();
        SDL_Surface* original = Copy(image);
        SDL_Surface* result = ConvertForDisplay(image);
        ASSERT_NE(result, nullptr) << c.name;
        EXPECT_EQ(IsDisplayFormat(result), c.converted) << c.name;
        if (!c.converted) {
            EXPECT_EQ(result, image) << c.name << ": kept as decoded";
        }
        EXPECT_EQ((result->flags & SDL_SRCCOLORKEY) != 0, c.keyed) << c.name;
        if (c.keyed) {
            // The key is a pixel value, so it must be remapped with the format: pure red is
            // 0x0000FF in the 24-bit source and 0xFF0000 in the display's format.
            EXPECT_EQ(result->format->colorkey, SDL_MapRGB(result->format, 255, 0, 0)) << c.name;
        }
        for (const SDL_Rect& p : places) {
            SDL_Surface* expected = DrawnOnPattern(original, p.x, p.y);
            SDL_Surface* actual = DrawnOnPattern(result, p.x, p.y);
            EXPECT_EQ(FirstDifference(expected, actual), "") << c.name << " at " << p.x << ", " << p.y;
            SDL_FreeSurface(actual);
            SDL_FreeSurface(expected);
        }
        // Frees the result and not `image`: when the image was kept the two are one surface, and
        // freeing both would free it twice.
        SDL_FreeSurface(result);
        SDL_FreeSurface(original);
    }
    EXPECT_EQ(ConvertForDisplay(nullptr), nullptr);
}

TEST(ConvertForDisplay, LeavesCanvasesAsTheyAreBeforeAndAfterTheirFade)
{
    SdlVideo video;
    SDL_Surface* image = PatternImage(20, 10, [](int, int) { return 255; });
    SDL_Surface* canvas = MakeCanvas(image);
    EXPECT_EQ(ConvertForDisplay(canvas), canvas) << "blank";
    FadeCopy(canvas, image, 0.8);
    EXPECT_EQ(ConvertForDisplay(canvas), canvas) << "faded";
    EXPECT_EQ(canvas->format->Amask, 0xFF000000u);
    SDL_FreeSurface(canvas);
    SDL_FreeSurface(image);
}

TEST(ConvertForDisplay, OpaqueEverywhereLooksAtEveryPixel)
{
    SdlVideo video;
    for (int x = 0; x < 9; ++x) {
        for (int y = 0; y < 5; ++y) {
            // One transparent pixel visits each of the 45 positions in turn, so a scan that skips
            // a row, a column or a corner fails.
            SDL_Surface* s = PatternImage(9, 5, [x, y](int px, int py) { return px == x && py == y ? 0 : 255; });
            EXPECT_FALSE(IsOpaqueEverywhere(s)) << x << ", " << y;
            SDL_FreeSurface(s);
        }
    }
    SDL_Surface* opaque = PatternImage(9, 5, [](int, int) { return 255; });
    EXPECT_TRUE(IsOpaqueEverywhere(opaque));
    SDL_FreeSurface(opaque);
    SDL_Surface* noAlpha = MakeDisplaySurface(4, 4);
    EXPECT_FALSE(IsOpaqueEverywhere(noAlpha)) << "no alpha channel to look at";
    SDL_FreeSurface(noAlpha);
}

// After LoadScene every image is either in the display's format or keeps an
// alpha channel its pixels need; the canvases stay as MakeCanvas made them.
TEST(ConvertForDisplay, EveryScenesImagesAreReadyWhenItLoads)
{
    // Canvas slots of the scenes that fade: {scene, sprite slot}.
    const int canvases[][2] = {{0, 2}, {0, 3}, {1, 1}, {5, 4}, {7, 2}};
    ShowRig rig;
    for (int scene = 0; scene < kSceneCount; ++scene) {
        rig.show.UnloadScene();
        rig.show.scene = scene;
        rig.show.LoadScene();
        std::vector<std::pair<std::string, SDL_Surface*>> images = {{"background", rig.show.background}};
        for (int i = 0; i < Show::kSpriteSlots; ++i)
            images.push_back({"sprite " + std::to_string(i), rig.show.sprites[i]});
        for (int i = 0; i < Show::kFrameSlots; ++i)
            images.push_back({"frame " + std::to_string(i), rig.show.frames[i]});
        for (auto& [slot, image] : images) {
            if (image == nullptr)
                continue;
            bool canvas = false;
            for (auto [s, i] : canvases)
                canvas = canvas || (s == scene && slot == "sprite " + std::to_string(i));
            if (canvas) {
                EXPECT_EQ(image->format->Rmask, 0x000000FFu) << "scene " << scene << " " << slot;
                EXPECT_EQ(image->format->Amask, 0xFF000000u) << "scene " << scene << " " << slot;
                continue;
            }
            // The mask test is needed because IsOpaqueEverywhere is also false for a surface
            // without alpha, which would let one in some other opaque format pass as ready.
            bool ready = IsDisplayFormat(image) || (image->format->Amask != 0 && !IsOpaqueEverywhere(image));
            EXPECT_TRUE(ready) << "scene " << scene << " " << slot;
            // Searching backwards from position 0 can match only at the start, so this picks the
            // frame slots, whose images must still carry a colour key after loading.
            if (slot.rfind("frame", 0) == 0) {
                EXPECT_TRUE(image->flags & SDL_SRCCOLORKEY) << "scene " << scene << " " << slot;
            }
        }
    }
}
