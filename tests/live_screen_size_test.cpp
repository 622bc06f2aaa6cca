// The show full screen on screens of other sizes than its own 800 x 600, with
// and without a window manager: the whole picture, scaled to the screen with
// its shape kept and centred between black bars; and --window, an ordinary
// window of the picture's size. Each case has its own Xvfb of that size; the
// window manager is evilwm, started by the test on it.
// Needs Linux: the Linux program under Xvfb as POSIX processes (Windows': tests/windows/live_test.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "harness/process.h"
#include "harness/x_screen.h"
#include "harness/x_server.h"
#include "support/test_support.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kShowCaption = "Krumlo - VORNAK";
constexpr auto kWindowLimit = 30000ms;      // a start on a loaded machine
constexpr auto kPictureLimit = 30000ms;     // from the window to the scaled picture
constexpr auto kLookAgainPause = 200ms;
constexpr auto kStopGrace = 2000ms;
constexpr int kEdgeTolerance = 2;           // pixels: where the scaled edge falls, rounding and filtering
constexpr int kDark = 40;                   // a channel at or below this is black (the bars)
constexpr int kLight = 200;                 // every channel above this is white (the opening's background)
constexpr double kLogoSampleRadius = 70;    // pixels of the picture from its centre: see LogoSamples
constexpr int kLogoSolid = 4;               // pixels of red around a sample in the picture

struct ScreenCase {
    int width;
    int height;
};

const ScreenCase kScreens[] = {{640, 480}, {1024, 768}, {1920, 1080}};

std::string Shown(const ScreenCase& s)
{
    return std::to_string(s.width) + " x " + std::to_string(s.height);
}

struct Rect {
    int x, y, w, h;
};

// Where the picture belongs on the screen: as large as fits with its shape
// kept, centred.
Rect ScaledPicture(const ScreenCase& s)
{
    const double scale = std::min(static_cast<double>(s.width) / XServer::kPictureWidth,
                                  static_cast<double>(s.height) / XServer::kPictureHeight);
    const int w = static_cast<int>(std::lround(XServer::kPictureWidth * scale));
    const int h = static_cast<int>(std::lround(XServer::kPictureHeight * scale));
    return {(s.width - w) / 2, (s.height - h) / 2, w, h};
}

int R(uint32_t p) { return static_cast<int>(p >> 16 & 0xFF); }
int G(uint32_t p) { return static_cast<int>(p >> 8 & 0xFF); }
int B(uint32_t p) { return static_cast<int>(p & 0xFF); }
bool IsDark(uint32_t p) { return R(p) <= kDark && G(p) <= kDark && B(p) <= kDark; }
bool IsLight(uint32_t p) { return R(p) > kLight && G(p) > kLight && B(p) > kLight; }
bool IsLogoRed(int r, int g, int b) { return r > 150 && g < 130 && b < 130; }

// The box of the screen's pixels that are not black.
Rect LitBox(const Screenshot& shot)
{
    int left = shot.width, top = shot.height, right = -1, bottom = -1;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            if (IsDark(shot.At(x, y)))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? Rect{0, 0, 0, 0} : Rect{left, top, right - left + 1, bottom - top + 1};
}

bool Near(const Rect& a, const Rect& b)
{
    return std::abs(a.x - b.x) <= kEdgeTolerance && std::abs(a.y - b.y) <= kEdgeTolerance &&
           std::abs(a.x + a.w - b.x - b.w) <= kEdgeTolerance && std::abs(a.y + a.h - b.y - b.h) <= kEdgeTolerance;
}

std::string Text(const Rect& r)
{
    return std::to_string(r.w) + " x " + std::to_string(r.h) + " at " + std::to_string(r.x) + ", " +
           std::to_string(r.y);
}

struct Point {
    int x, y;  // in the 800 x 600 picture
};

// Points inside the logo's red letters near the picture's centre, from the
// show's frame at 0.5 s on the offline driver. The creature spirals in from
// 260 pixels out and keeps more than 80 pixels from the centre for the first
// ten seconds of the show, so nothing covers these while the test looks.
std::vector<Point> LogoSamples()
{
    OfflineShow show(60);
    EXPECT_TRUE(show.RunTo(30));
    SDL_Surface* frame = show.screen();
    auto red = [&](int x, int y) {
        Rgb c = ColourAt(frame, x, y);
        return IsLogoRed(c.r, c.g, c.b);
    };
    std::vector<Point> samples;
    const int cx = XServer::kPictureWidth / 2, cy = XServer::kPictureHeight / 2;
    const int reach = static_cast<int>(kLogoSampleRadius);
    for (int y = cy - reach; y <= cy + reach; y += 3) {
        for (int x = cx - reach; x <= cx + reach; x += 3) {
            if (std::hypot(x - cx, y - cy) > kLogoSampleRadius)
                continue;
            bool solid = true;
            for (int dy = -kLogoSolid; dy <= kLogoSolid && solid; ++dy)
                for (int dx = -kLogoSolid; dx <= kLogoSolid && solid; ++dx)
                    solid = red(x + dx, y + dy);
            bool apart = std::all_of(samples.begin(), samples.end(),
                                     [&](const Point& p) { return std::hypot(p.x - x, p.y - y) > 20; });
            if (solid && apart)
                samples.push_back({x, y});
        }
    }
    return samples;
}

// The screen pixel that shows the picture's pixel p.
uint32_t Shows(const Screenshot& shot, const Rect& picture, Point p)
{
    const double scale = static_cast<double>(picture.w) / XServer::kPictureWidth;
    return shot.At(picture.x + static_cast<int>((p.x + 0.5) * scale), picture.y + static_cast<int>((p.y + 0.5) * scale));
}

// What is wrong with the screen for a whole, scaled picture; empty when nothing.
std::string PictureFault(const Screenshot& shot, const Rect& expected, const std::vector<Point>& logo)
{
    const Rect lit = LitBox(shot);
    if (!Near(lit, expected))
        return "the picture covers " + Text(lit) + ", not " + Text(expected);
    const int inset = 4;  // pixels of the picture: away from the filtered edge
    const Point corners[] = {{inset, inset},
                             {XServer::kPictureWidth - 1 - inset, inset},
                             {inset, XServer::kPictureHeight - 1 - inset},
                             {XServer::kPictureWidth - 1 - inset, XServer::kPictureHeight - 1 - inset}};
    for (Point c : corners) {
        if (!IsLight(Shows(shot, expected, c)))
            return "the picture's corner " + std::to_string(c.x) + ", " + std::to_string(c.y) + " is not shown";
    }
    for (Point p : logo) {
        const uint32_t seen = Shows(shot, expected, p);
        if (!IsLogoRed(R(seen), G(seen), B(seen)))
            return "the logo's pixel " + std::to_string(p.x) + ", " + std::to_string(p.y) + " is not where it belongs";
    }
    return "";
}

class ShowOnScreen {
public:
    ShowOnScreen(const ScreenCase& screen, bool windowManager, const std::vector<std::string>& args = {})
    {
        if (!server_.Start(screen.width, screen.height)) {
            ADD_FAILURE() << "Xvfb did not start";
            return;
        }
        if (windowManager && !server_.StartWindowManager()) {
            ADD_FAILURE() << "the window manager did not start";
            return;
        }
        ProcessSpec spec;
        spec.argv = {VORNAK_BINARY};
        spec.argv.insert(spec.argv.end(), args.begin(), args.end());
        spec.env = {"SDL_AUDIODRIVER=dummy"};
        spec.unset = {"SDL_VIDEODRIVER"};
        program_ = server_.StartWithWindow(spec, kShowCaption, kWindowLimit);
        if (program_ < 0)
            ADD_FAILURE() << "the show's window did not appear";
    }
    ~ShowOnScreen()
    {
        Stop(program_, SIGKILL, kStopGrace);
        server_.Stop();
    }

    bool Running() const { return program_ > 0; }
    const std::string& Display() const { return server_.Display(); }

private:
    XServer server_;
    pid_t program_ = -1;
};

// Looks at the screen until it shows the whole picture scaled; the last fault
// seen when it never does.
std::string WaitForScaledPicture(const ShowOnScreen& show, const ScreenCase& screen, const std::vector<Point>& logo)
{
    const Rect expected = ScaledPicture(screen);
    std::string fault = "no screenshot";
    const auto deadline = HarnessClock::now() + kPictureLimit;
    while (HarnessClock::now() < deadline) {
        Screenshot shot;
        if (GrabScreen(show.Display(), shot)) {
            fault = PictureFault(shot, expected, logo);
            if (fault.empty())
                return fault;
        }
        std::this_thread::sleep_for(kLookAgainPause);
    }
    return fault;
}

void ExpectWholePictureOnEveryScreen(bool windowManager)
{
    const std::vector<Point> logo = LogoSamples();
    ASSERT_GE(logo.size(), 4u) << "the logo's letters should give samples near the centre";
    for (const ScreenCase& screen : kScreens) {
        SCOPED_TRACE(Shown(screen));
        ShowOnScreen show(screen, windowManager);
        if (!show.Running())
            continue;
        EXPECT_EQ(WaitForScaledPicture(show, screen, logo), "");
        WindowFacts facts;
        ASSERT_TRUE(FindWindowFacts(show.Display(), kShowCaption, facts));
        // The state is the window manager's to set.
        EXPECT_EQ(facts.fullScreenState, windowManager);
        EXPECT_EQ(facts.x, 0);
        EXPECT_EQ(facts.y, 0);
        EXPECT_EQ(facts.width, screen.width);
        EXPECT_EQ(facts.height, screen.height);
    }
}

TEST(LiveScreenSize, WithoutAWindowManagerTheWholePictureIsScaledToTheScreen)
{
    ExpectWholePictureOnEveryScreen(false);
}

TEST(LiveScreenSize, WithAWindowManagerTheWholePictureIsScaledToTheScreen)
{
    ExpectWholePictureOnEveryScreen(true);
}

TEST(LiveScreenSize, WindowOptionOpensAnOrdinaryWindowOfThePictureSize)
{
    const ScreenCase screen = {1024, 768};
    for (bool windowManager : {false, true}) {
        SCOPED_TRACE(windowManager ? "with a window manager" : "without a window manager");
        ShowOnScreen show(screen, windowManager, {"--window"});
        if (!show.Running())
            continue;
        WindowFacts facts;
        ASSERT_TRUE(FindWindowFacts(show.Display(), kShowCaption, facts));
        EXPECT_FALSE(facts.fullScreenState);
        EXPECT_EQ(facts.width, XServer::kPictureWidth);
        EXPECT_EQ(facts.height, XServer::kPictureHeight);
        // Unscaled: the picture's own 800 x 600 pixels, inside the screen.
        Screenshot shot;
        ASSERT_TRUE(GrabScreen(show.Display(), shot));
        EXPECT_TRUE(IsDark(shot.At(0, 0))) << "the window covers the screen's corner";
    }
}

}  // namespace
