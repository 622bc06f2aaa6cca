// The geometry the pictures promise to the scenes that draw them: the icon's
// transparent colour, the logo's white border, the pupils inside the eye
// whites, the two leaping mice as mirror images.
// Needs Linux: the committed resource files themselves, the same bytes on every platform.
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "media/resources.h"
#include "support/test_support.h"

namespace {

struct Rgba {
    int r, g, b, a;
};

// The colour of any surface the loaders return (8, 24 or 32 bits per pixel).
Rgba ColourOf(SDL_Surface* image, int x, int y)
{
    const Uint8* p = static_cast<const Uint8*>(image->pixels) + y * image->pitch + x * image->format->BytesPerPixel;
    Uint32 value = 0;
    switch (image->format->BytesPerPixel) {
    case 1: value = *p; break;
    case 3: value = SDL_BYTEORDER == SDL_LIL_ENDIAN ? p[0] | p[1] << 8 | p[2] << 16 : p[2] | p[1] << 8 | p[0] << 16; break;
    case 4: value = *reinterpret_cast<const Uint32*>(p); break;
    }
    Uint8 r, g, b, a;
    SDL_GetRGBA(value, image->format, &r, &g, &b, &a);
    return {r, g, b, a};
}

bool IsPureRed(const Rgba& c)
{
    return c.r == 255 && c.g == 0 && c.b == 0;
}

// Red enough that a colour key would leave it as a pink or red fringe.
bool IsNearRed(const Rgba& c)
{
    return c.r > 180 && c.g < 90 && c.b < 90;
}

class ArtGeometry : public ::testing::Test {
protected:
    SdlVideo video;
};

TEST_F(ArtGeometry, WindowIconIsPureRedAroundAnOpaqueMotifWithoutRedFringe)
{
    SDL_Surface* icon = LoadBmpResource("IDR_ICON");
    ASSERT_NE(icon, nullptr);
    ASSERT_EQ(icon->format->BitsPerPixel, 8);
    const int last = icon->w - 1;
    for (auto [x, y] : std::initializer_list<std::pair<int, int>>{{0, 0}, {last, 0}, {0, last}, {last, last}})
        EXPECT_TRUE(IsPureRed(ColourOf(icon, x, y))) << "corner " << x << "," << y;

    int red = 0;
    for (int y = 0; y < icon->h; ++y)
        for (int x = 0; x < icon->w; ++x) {
            Rgba c = ColourOf(icon, x, y);
            red += IsPureRed(c);
            EXPECT_FALSE(IsNearRed(c) && !IsPureRed(c)) << "reddish pixel at " << x << "," << y;
        }
    // The middle third is the motif, all of it drawn.
    for (int y = icon->h / 3; y < 2 * icon->h / 3; ++y)
        for (int x = icon->w / 3; x < 2 * icon->w / 3; ++x)
            ASSERT_FALSE(IsPureRed(ColourOf(icon, x, y))) << "hole in the motif at " << x << "," << y;
    // Both the background and the motif take a fair share of the square.
    EXPECT_GT(red, icon->w * icon->h / 10);
    EXPECT_LT(red, icon->w * icon->h / 2);
    SDL_FreeSurface(icon);
}

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

unsigned Le(const std::string& bytes, size_t at, int size)
{
    unsigned value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

// Alpha of each pixel (row by row, top first) of a desktop icon: a PNG, or a
// Windows icon holding one 32-bit bitmap (whose alpha the desktop uses; SDL's
// reader would go by the 1-bit mask instead).
std::vector<int> DesktopIconAlpha(const std::string& path, int& w, int& h)
{
    std::vector<int> alpha;
    if (path.ends_with(".png")) {
        SDL_Surface* image = IMG_Load(path.c_str());
        if (image == nullptr || image->format->Amask == 0)
            return alpha;
        w = image->w, h = image->h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                alpha.push_back(ColourOf(image, x, y).a);
        SDL_FreeSurface(image);
        return alpha;
    }
    std::string ico = FileBytes(path);
    if (ico.size() < 22 || Le(ico, 2, 2) != 1 || Le(ico, 4, 2) != 1)  // an icon file with one image
        return alpha;
    size_t bitmap = Le(ico, 18, 4);
    w = static_cast<int>(Le(ico, bitmap + 4, 4));
    h = static_cast<int>(Le(ico, bitmap + 8, 4)) / 2;  // colour rows, then the mask's
    if (Le(ico, bitmap, 4) != 40 || Le(ico, bitmap + 14, 2) != 32)
        return alpha;
    size_t pixels = bitmap + 40;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            alpha.push_back(static_cast<unsigned char>(ico.at(pixels + ((h - 1 - y) * w + x) * 4 + 3)));  // rows bottom up
    return alpha;
}

// The desktop icons show the window icon's motif: opaque exactly where the
// window icon is not red (alpha thresholded at half, as the icon was made).
class DesktopIconTest : public ArtGeometry, public ::testing::WithParamInterface<const char*> {};

TEST_P(DesktopIconTest, OpaqueWhereTheWindowIconIsNotRed)
{
    int w = 0, h = 0;
    std::string path = VORNAK_SOURCE_DIR "/resources/images/";
    path += GetParam();
    std::vector<int> alpha = DesktopIconAlpha(path, w, h);
    ASSERT_FALSE(alpha.empty()) << path << " is not a 32-bit icon with transparency";
    SDL_Surface* icon = LoadBmpResource("IDR_ICON");
    ASSERT_NE(icon, nullptr);
    ASSERT_EQ(w, icon->w);
    ASSERT_EQ(h, icon->h);
    int mismatches = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mismatches += (alpha[y * w + x] >= 128) == IsPureRed(ColourOf(icon, x, y));
    EXPECT_EQ(mismatches, 0);
    SDL_FreeSurface(icon);
}

INSTANTIATE_TEST_SUITE_P(ArtGeometry, DesktopIconTest, ::testing::Values("vornak.png", "vornak.ico"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;  // the file's name, '_' for its dot
                             name[name.find('.')] = '_';
                             return name;
                         });

TEST_F(ArtGeometry, LogoHasAWhiteBorderForTheWhiteScreen)
{
    SDL_Surface* logo = LoadPngResource("IDR_KRUMLO");
    ASSERT_NE(logo, nullptr);
    const int border = 4;  // pixels
    for (int y = 0; y < logo->h; ++y)
        for (int x = 0; x < logo->w; ++x) {
            bool inBorder = x < border || y < border || x >= logo->w - border || y >= logo->h - border;
            if (!inBorder)
                continue;
            Rgba c = ColourOf(logo, x, y);
            ASSERT_TRUE(c.r == 255 && c.g == 255 && c.b == 255) << "not white at " << x << "," << y;
        }
    SDL_FreeSurface(logo);
}

// The face stands at (180, 0); the pupils swing on a circle of radius 22
// around (300, 200), from angle -1.05 to 1.05. Wherever they stand, every
// visible pupil pixel must lie on the white of an eye, not on the fur.
TEST_F(ArtGeometry, PupilsStayInsideTheEyeWhitesThroughTheirSwing)
{
    SDL_Surface* face = LoadPngResource("IDR_OGON");
    SDL_Surface* pupils = LoadPngResource("IDR_PUPILL");
    ASSERT_NE(face, nullptr);
    ASSERT_NE(pupils, nullptr);
    const int faceX = 180, faceY = 0;
    for (double a : {-1.05, -0.7, -0.35, 0.0, 0.35, 0.7, 1.05}) {
        int px = 300 + static_cast<int>(22 * std::sin(a));
        int py = 200 + static_cast<int>(22 * std::cos(a));
        int covered = 0;
        for (int y = 0; y < pupils->h; ++y)
            for (int x = 0; x < pupils->w; ++x) {
                if (ColourOf(pupils, x, y).a < 128)
                    continue;
                ++covered;
                Rgba under = ColourOf(face, px - faceX + x, py - faceY + y);
                ASSERT_TRUE(under.a == 255 && under.r == 255 && under.g == 255 && under.b == 255)
                    << "angle " << a << ": pupil pixel " << x << "," << y << " lands off the eye white";
            }
        EXPECT_GT(covered, 2 * 600) << "two pupils of about 19 px radius";
    }
    SDL_FreeSurface(face);
    SDL_FreeSurface(pupils);
}

TEST_F(ArtGeometry, MouseLeapingLeftIsTheMirrorOfTheMouseLeapingRight)
{
    SDL_Surface* right = LoadPngResource("IDR_MUSSPRINGR");
    SDL_Surface* left = LoadPngResource("IDR_MUSSPRING");
    ASSERT_NE(right, nullptr);
    ASSERT_NE(left, nullptr);
    ASSERT_EQ(left->w, right->w);
    ASSERT_EQ(left->h, right->h);
    int opaque = 0;
    for (int y = 0; y < right->h; ++y)
        for (int x = 0; x < right->w; ++x) {
            Rgba r = ColourOf(right, x, y), l = ColourOf(left, left->w - 1 - x, y);
            opaque += r.a == 255;
            ASSERT_TRUE(r.r == l.r && r.g == l.g && r.b == l.b && r.a == l.a) << "differs at " << x << "," << y;
        }
    EXPECT_GT(opaque, right->w * right->h / 5) << "a mouse, not an empty picture";
    SDL_FreeSurface(right);
    SDL_FreeSurface(left);
}

}  // namespace
