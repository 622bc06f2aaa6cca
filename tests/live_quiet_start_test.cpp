// A desktop start says nothing on standard error but the program's own lines:
// no library's complaint about drivers it tried and could not use. Run as a
// user's desktop session would start it: SDL's drivers left to the program,
// no Wayland display, no XDG_RUNTIME_DIR (a session without a login manager),
// and, on a machine without a sound card, no ALSA device.
// Needs Linux: the Linux program under Xvfb as POSIX processes (Windows': tests/windows/live_test.sh).
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "harness/process.h"
#include "harness/x_server.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kShowCaption = "Krumlo - VORNAK";
constexpr auto kWindowLimit = 30000ms;     // a start on a loaded machine
constexpr auto kPlaying = 2000ms;          // past the start, its audio output chosen
constexpr auto kEndLimit = 10000ms;        // Escape to the end, on a loaded machine
constexpr auto kRefusedLimit = 30000ms;    // a start that finds no display
constexpr auto kStopGrace = 2000ms;
// The program's own line where no audio device opens (no sound card and no
// sound server); a machine with either starts without it.
constexpr const char* kPlayingSilently = "No audio output device: playing silently\n";

const std::vector<std::string> kSessionDecides = {"SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "WAYLAND_DISPLAY",
                                                  "XDG_RUNTIME_DIR"};

TEST(LiveQuietStart, AnX11DesktopStartWritesOnlyTheProgramsOwnLines)
{
    XServer server;
    ASSERT_TRUE(server.Start()) << "Xvfb did not start";
    const std::string err = "/tmp/vornak-quiet-" + std::to_string(getpid()) + ".err";
    ProcessSpec spec;
    spec.argv = {VORNAK_BINARY};
    spec.unset = kSessionDecides;
    spec.stderrPath = err;
    const pid_t show = server.StartWithWindow(spec, kShowCaption, kWindowLimit);
    ASSERT_GT(show, 0) << "the show's window did not appear";
    std::this_thread::sleep_for(kPlaying);
    server.Xdo("keydown Escape");
    ProcessEnd end;
    WaitFor(show, kEndLimit, &end);
    server.Xdo("keyup Escape");
    Stop(show, SIGKILL, kStopGrace);
    const std::string written = ReadFile(err);
    unlink(err.c_str());
    EXPECT_EQ(Describe(end), "exit status 0");
    EXPECT_TRUE(written.empty() || written == kPlayingSilently) << written;
}

// A display no server answers on (a number no private server gets): one line
// of the program's and status 1, not SDL's other drivers tried in turn.
TEST(LiveQuietStart, AnX11DisplayThatCannotBeReachedGivesOneLine)
{
    const std::string gone = ":99999";
    ProcessSpec spec;
    spec.argv = {VORNAK_BINARY};
    spec.env = {"DISPLAY=" + gone};
    spec.unset = kSessionDecides;
    CompletedRun run = RunToEnd(spec, kRefusedLimit);
    EXPECT_EQ(Describe(run.end), "exit status 1");
    EXPECT_EQ(run.err, "Unable to open SDL: no display to show the picture on (the X server " + gone +
                           " cannot be reached)\n");
    EXPECT_EQ(run.out, "");
}

}  // namespace
