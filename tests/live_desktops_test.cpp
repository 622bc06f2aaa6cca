// The real program on desktops the test starts itself (harness/desktop.h): a
// composited X11 desktop (picom on Xvfb, with a window manager), sway with
// the program on its XWayland, and sway with the program on Wayland itself
// (SDL's wayland driver). On each, full screen and in a window: what the
// viewer sees (the X root under picom, the compositor's output on sway) is
// the capture tool's frame where the frame stands still, Return writes its
// line, and Escape ends the show with status 0.
// Needs Linux: the Linux program on X11 and Wayland desktops, as POSIX processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <filesystem>
#include <unistd.h>
#include <signal.h>

#include "harness/process_tree.h"

#include "harness/desktop.h"
#include "support/test_support.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kShowCaption = "Krumlo - VORNAK";
constexpr auto kWindowLimit = 30000ms;      // a start on a loaded machine
constexpr auto kPictureLimit = 30000ms;     // from the window to the right picture on the screen
constexpr auto kLookAgainPause = 200ms;
constexpr auto kEscapeLimit = 10000ms;      // a hang waits for good; a slow exit takes seconds
constexpr auto kKeyHeld = 300ms;            // several frames, on a loaded machine too
constexpr auto kStopGrace = 2000ms;
constexpr int kWindowScreenWidth = 1024;    // pixels: room around an 800 x 600 window
constexpr int kWindowScreenHeight = 768;
constexpr double kStillFrame = 30;          // frame at 60 fps: 0.5 s into the show
constexpr double kStillRadius = 70;         // pixels from the picture's centre: nothing moves there for 10 s
constexpr int kChannelTolerance = 8;        // filtering and colour conversion of a compositor
constexpr double kMatchingShare = 0.99;     // of the still pixels
constexpr int kLightRow = 700;              // pixels in a row of the picture's white background

struct Case {
    DesktopKind desktop;
    bool window;
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string name = DesktopName(info.param.desktop);
    std::replace(name.begin(), name.end(), '-', '_');
    return name + (info.param.window ? "_Window" : "_FullScreen");
}

bool IsLight(uint32_t p)
{
    return (p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) > 200 && (p & 0xFF) > 200;
}

// The capture tool's frame where it stands still: the logo around the
// picture's centre, 0xRRGGBB by (x, y) of the picture.
struct StillPicture {
    std::vector<std::pair<int, int>> points;
    std::vector<uint32_t> colours;
};

StillPicture CaptureStill()
{
    OfflineShow show(60);
    EXPECT_TRUE(show.RunTo(static_cast<int64_t>(kStillFrame)));
    StillPicture still;
    const int cx = XServer::kPictureWidth / 2, cy = XServer::kPictureHeight / 2;
    const int reach = static_cast<int>(kStillRadius);
    for (int y = cy - reach; y <= cy + reach; ++y)
        for (int x = cx - reach; x <= cx + reach; ++x) {
            if (std::hypot(x - cx, y - cy) > kStillRadius)
                continue;
            const Rgb c = ColourAt(show.screen(), x, y);
            still.points.push_back({x, y});
            still.colours.push_back(static_cast<uint32_t>(c.r << 16 | c.g << 8 | c.b));
        }
    return still;
}

bool Close(uint32_t a, uint32_t b)
{
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > kChannelTolerance)
            return false;
    return true;
}

// Where an unscaled 800 x 600 picture with a white background starts on the
// screen: the first row with a long run of light pixels, and that run's start.
bool FindPicture(const Screenshot& shot, int& left, int& top)
{
    for (int y = 0; y < shot.height; ++y) {
        int run = 0;
        for (int x = 0; x < shot.width; ++x) {
            run = IsLight(shot.At(x, y)) ? run + 1 : 0;
            if (run == kLightRow) {
                left = x - kLightRow + 1;
                top = y;
                return true;
            }
        }
    }
    return false;
}

// What is wrong with the screen for the still picture at (left, top); empty
// when nothing.
std::string StillFault(const Screenshot& shot, const StillPicture& still, int left, int top)
{
    size_t matching = 0;
    for (size_t i = 0; i < still.points.size(); ++i) {
        const int x = left + still.points[i].first, y = top + still.points[i].second;
        if (x < shot.width && y < shot.height && Close(shot.At(x, y), still.colours[i]))
            ++matching;
    }
    if (matching >= kMatchingShare * static_cast<double>(still.points.size()))
        return "";
    return std::to_string(matching) + " of " + std::to_string(still.points.size()) +
           " pixels of the logo as the capture tool draws them, the picture at " + std::to_string(left) + ", " +
           std::to_string(top);
}

class LiveDesktops : public ::testing::TestWithParam<Case> {
protected:
    void TearDown() override
    {
        Stop(program_, SIGKILL, kStopGrace);
        desktop_.Stop();
        unlink(errPath_.c_str());
    }

    void StartShow()
    {
        const bool window = GetParam().window;
        ASSERT_TRUE(desktop_.Start(window ? kWindowScreenWidth : XServer::kPictureWidth,
                                   window ? kWindowScreenHeight : XServer::kPictureHeight))
            << desktop_.Error();
        ProcessSpec spec;
        spec.argv = {VORNAK_BINARY};
        if (window)
            spec.argv.push_back("--window");
        spec.env = {"SDL_AUDIODRIVER=dummy"};
        spec.stderrPath = errPath_;
        program_ = desktop_.StartWithWindow(spec, kShowCaption, kWindowLimit);
        ASSERT_GT(program_, 0) << "the show's window did not appear: " << ReadFile(errPath_);
    }

    // Looks at the screen until it shows the still picture; the last fault
    // seen when it never does.
    std::string WaitForStillPicture(const StillPicture& still)
    {
        std::string fault = "no screenshot";
        const auto deadline = HarnessClock::now() + kPictureLimit;
        while (HarnessClock::now() < deadline) {
            Screenshot shot;
            if (desktop_.Grab(shot)) {
                int left = 0, top = 0;
                if (!GetParam().window) {
                    fault = shot.width == XServer::kPictureWidth && shot.height == XServer::kPictureHeight
                                ? StillFault(shot, still, 0, 0)
                                : "a screen of " + std::to_string(shot.width) + " x " + std::to_string(shot.height);
                } else if (!FindPicture(shot, left, top)) {
                    fault = "no picture on the screen";
                } else if (left == 0 && top == 0) {
                    fault = "the window covers the screen's corner";
                } else {
                    fault = StillFault(shot, still, left, top);
                }
                if (fault.empty())
                    return fault;
            }
            std::this_thread::sleep_for(kLookAgainPause);
        }
        return fault;
    }

    void Tap(const std::string& key)
    {
        ASSERT_TRUE(desktop_.KeyDown(key)) << key;
        std::this_thread::sleep_for(kKeyHeld);
        ASSERT_TRUE(desktop_.KeyUp(key)) << key;
    }

    Desktop desktop_{GetParam().desktop};
    pid_t program_ = -1;
    std::string errPath_ = "/tmp/vornak-desktop-" + std::to_string(getpid()) + ".err";
};

TEST_P(LiveDesktops, ShowsThePictureTakesTheKeysAndEndsOnEscape)
{
    const StillPicture still = CaptureStill();
    StartShow();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(WaitForStillPicture(still), "");
    Tap("Return");
    ASSERT_TRUE(desktop_.KeyDown("Escape"));
    const int status = WaitFor(program_, kEscapeLimit);
    desktop_.KeyUp("Escape");
    EXPECT_EQ(status, 0) << "still running " << kEscapeLimit.count() << " ms after Escape";
    // Return's line (after libdecor's two lines on a compositor that leaves
    // decorations to the program, where libdecor's plugin is missing).
    const std::string text = "\n" + ReadFile(errPath_);
    EXPECT_NE(text.find("\nscene: 0, next pos: "), std::string::npos) << "Return's line: " << text;
}

INSTANTIATE_TEST_SUITE_P(Desktops, LiveDesktops,
                         ::testing::Values(Case{DesktopKind::kPicom, false}, Case{DesktopKind::kPicom, true},
                                           Case{DesktopKind::kSwayXWayland, false},
                                           Case{DesktopKind::kSwayXWayland, true},
                                           Case{DesktopKind::kSwayWayland, false},
                                           Case{DesktopKind::kSwayWayland, true},
                                           Case{DesktopKind::kWestonWayland, false},
                                           Case{DesktopKind::kWestonWayland, true}),
                         CaseName);

}  // namespace

namespace {

// A second Wayland compositor, started by the test in a runtime folder of its
// own and stopped by its process id: weston 10 headless (no seat: it has no
// input devices) or mutter headless on a virtual monitor (with a seat), each
// as root allows.
class SecondCompositor {
public:
    enum Kind { kWeston, kMutter };

    explicit SecondCompositor(Kind kind)
    {
        char folder[] = "/tmp/vornak-compositor-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            return;
        runtimeDir_ = folder;
        ProcessSpec spec;
        if (kind == kWeston)
            spec.argv = {"weston", "--backend=headless-backend.so", "--width=800", "--height=600",
                         "--socket=" + std::string(kSocket), "--idle-time=0"};
        else
            spec.argv = {"dbus-run-session", "--", "mutter", "--headless", "--wayland", "--no-x11",
                         "--virtual-monitor", "800x600", "--wayland-display=" + std::string(kSocket)};
        spec.env = {"XDG_RUNTIME_DIR=" + runtimeDir_, "HOME=" + runtimeDir_};
        spec.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
        spec.stdoutPath = spec.stderrPath = runtimeDir_ + "/compositor.log";
        spec.ownGroup = true;  // mutter runs under the session bus's launcher
        pid_ = Spawn(spec);
        const auto deadline = HarnessClock::now() + kWindowLimit;
        while (HarnessClock::now() < deadline && WaitFor(pid_, 0ms) < 0) {
            if (access((runtimeDir_ + "/" + kSocket).c_str(), F_OK) == 0) {
                ready_ = true;
                return;
            }
            std::this_thread::sleep_for(kLookAgainPause);
        }
    }
    ~SecondCompositor()
    {
        if (pid_ > 0) {
            SignalGroup(pid_, SIGTERM);
            Stop(pid_, SIGTERM, kStopGrace);
            SignalGroup(pid_, SIGKILL);
        }
        std::error_code ignored;
        std::filesystem::remove_all(runtimeDir_, ignored);
    }

    bool Ready() const { return ready_; }
    std::string Log() const { return ReadFile(runtimeDir_ + "/compositor.log"); }
    // A Wayland session's environment on this compositor, without XWayland.
    std::vector<std::string> SessionEnv() const
    {
        return {"XDG_RUNTIME_DIR=" + runtimeDir_, "WAYLAND_DISPLAY=" + std::string(kSocket), "SDL_AUDIODRIVER=dummy"};
    }

private:
    static constexpr const char* kSocket = "wayland-vornak";
    std::string runtimeDir_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

// SDL 2.26's wayland driver crashes (SIGSEGV in SDL_Init) on a compositor
// that offers no seat, as weston's headless back-end does; the program says
// so and ends with status 1 instead, whether the user asked for Wayland or
// the session gave no X server.
TEST(LiveSecondCompositor, WithoutASeatTheProgramEndsWithStatusOneInsteadOfCrashing)
{
    SecondCompositor weston(SecondCompositor::kWeston);
    ASSERT_TRUE(weston.Ready()) << weston.Log();
    for (bool asked : {true, false}) {
        SCOPED_TRACE(asked ? "SDL_VIDEODRIVER=wayland" : "a Wayland session without XWayland");
        ProcessSpec spec;
        spec.argv = {VORNAK_BINARY};
        spec.env = weston.SessionEnv();
        if (asked)
            spec.env.push_back("SDL_VIDEODRIVER=wayland");
        else
            spec.unset = {"SDL_VIDEODRIVER"};
        const CompletedRun run = RunToEnd(spec, kEscapeLimit);
        EXPECT_EQ(run.end.status, 1) << Describe(run.end);
        EXPECT_EQ(run.err.rfind("Unable to open SDL: no display to show the picture on (the Wayland compositor", 0), 0u)
            << run.err;
    }
}

// On mutter (GNOME's compositor), a Wayland session without XWayland gets
// Wayland itself: the show plays, and ends with status 0 when asked to (SDL
// turns SIGTERM into a quit event). Mutter offers no screenshots or keys to a
// client outside GNOME's shell; the picture and the keys on Wayland are
// checked on sway.
TEST(LiveSecondCompositor, OnMutterTheShowPlaysOnWaylandAndEnds)
{
    SecondCompositor mutter(SecondCompositor::kMutter);
    ASSERT_TRUE(mutter.Ready()) << mutter.Log();
    const std::string err = "/tmp/vornak-mutter-" + std::to_string(getpid()) + ".err";
    ProcessSpec spec;
    spec.argv = {VORNAK_BINARY};
    spec.env = mutter.SessionEnv();
    spec.env.push_back("WAYLAND_DEBUG=client");  // the protocol's requests: the show's surface on mutter
    spec.unset = {"SDL_VIDEODRIVER"};
    spec.stderrPath = err;
    const pid_t pid = Spawn(spec);
    std::this_thread::sleep_for(3000ms);
    EXPECT_LT(WaitFor(pid, 0ms), 0) << "ended early: " << ReadFile(err).substr(0, 2000);
    EXPECT_EQ(Stop(pid, SIGTERM, kEscapeLimit).status, 0);
    const std::string text = ReadFile(err);
    EXPECT_NE(text.find("xdg_toplevel@"), std::string::npos) << "no Wayland window";
    EXPECT_NE(text.find("wp_presentation_feedback@"), std::string::npos) << "no presentation feedback asked for";
    unlink(err.c_str());
}

}  // namespace

namespace {

// A Wayland session with XWayland beside it (both DISPLAY and WAYLAND_DISPLAY
// set, no SDL_VIDEODRIVER), as sway's and GNOME's are: the program takes
// Wayland itself, where the compositor says when each picture is seen.
TEST(LiveWaylandSession, OnSwayWithXWaylandTheSessionGetsWaylandItself)
{
    Desktop sway(DesktopKind::kSwayXWayland);
    ASSERT_TRUE(sway.Start()) << sway.Error();
    const std::string err = "/tmp/vornak-session-" + std::to_string(getpid()) + ".err";
    ProcessSpec spec;
    spec.argv = {VORNAK_BINARY};
    spec.env = {"XDG_RUNTIME_DIR=" + sway.RuntimeDir(), "WAYLAND_DISPLAY=" + sway.WaylandSocket(),
                "DISPLAY=" + sway.XDisplay(), "SDL_AUDIODRIVER=dummy", "WAYLAND_DEBUG=client"};
    spec.unset = {"SDL_VIDEODRIVER"};
    spec.stderrPath = err;
    const pid_t pid = Spawn(spec);
    bool window = false;
    const auto deadline = HarnessClock::now() + kWindowLimit;
    while (!window && HarnessClock::now() < deadline && WaitFor(pid, 0ms) < 0) {
        window = sway.HasWindow(kShowCaption);
        std::this_thread::sleep_for(kLookAgainPause);
    }
    EXPECT_TRUE(window) << "no window on sway";
    EXPECT_TRUE(sway.KeyDown("Escape"));
    EXPECT_EQ(WaitFor(pid, kEscapeLimit), 0);
    sway.KeyUp("Escape");
    Stop(pid, SIGKILL, kStopGrace);
    EXPECT_NE(ReadFile(err).find("xdg_toplevel@"), std::string::npos) << "the window is not a Wayland one";
    unlink(err.c_str());
}

}  // namespace
