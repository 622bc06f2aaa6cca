// The real program always ends: when its display goes away, when it runs with
// standard error closed or a pipe nobody reads, and when it is stopped over
// the end of the track.
// Needs Linux: the Linux program under Xvfb as POSIX processes (Windows': tests/windows/live_test.sh).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "support/live_rig.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class LiveEndings : public LiveRig {};

// A hang waits for good; a slow exit on a loaded machine takes seconds.
constexpr auto kEndsAtOnce = 10000ms;

// Killing the program's X connection (as xkill does) ends it with status 1
// and one line, every time: before, the shutdown sometimes waited on the dead
// connection, spinning, or aborted in the GL library.
TEST_F(LiveEndings, ALostDisplayEndsTheProgramWithStatusOneAndOneLine)
{
    constexpr int kRuns = 8;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1) + " of " + std::to_string(kRuns));
        StartShow();
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + 150 * run));
        Xdo("search --name 'Krumlo - VORNAK' windowkill");
        int status = WaitFor(program_, kEndsAtOnce);
        if (status < 0) {
            kill(program_, SIGKILL);
            WaitFor(program_, 2000ms);
        }
        ASSERT_EQ(status, 1) << "the program did not end on its own with status 1";
        std::string text = Diagnostics();
        EXPECT_EQ(text.rfind("Display lost: ", 0), 0u) << text;
        EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line: " << text;
    }
}

// With standard error closed, the display's connection would take its
// descriptor and the first diagnostic line would be written into it.
TEST_F(LiveEndings, WithStandardErrorClosedEscapeStillEndsTheShow)
{
    const std::string wrapper = "/tmp/vornak-closed-stderr-" + std::to_string(getpid()) + ".sh";
    {
        std::ofstream script(wrapper);
        script << "#!/bin/sh\nexec '" << VORNAK_BINARY << "' 2>&-\n";
    }
    chmod(wrapper.c_str(), 0755);
    // No audio device: the program writes its one line about that at start-up.
    StartShow(wrapper, {"SDL_AUDIODRIVER=nonesuch"});
    std::this_thread::sleep_for(500ms);
    Hold("Return");  // and a diagnostic line on every frame
    std::this_thread::sleep_for(300ms);
    Release("Return");
    Hold("Escape");
    int status = WaitFor(program_, kEndsAtOnce);
    Release("Escape");
    unlink(wrapper.c_str());
    EXPECT_EQ(status, 0);
}

// `vornak 2>&1 | head -c1` with Return held: the reader takes one byte of
// the first line and goes. The lines after it cannot be written; the show goes
// on, and Escape ends it with status 0 (SIGPIPE ended it with status 141).
TEST_F(LiveEndings, WithStandardErrorAPipeWhoseReaderHasGoneTheShowGoesOn)
{
    ASSERT_EQ(mkfifo(errPath_.c_str(), 0600), 0);
    // Close-on-exec: the show, started after it, must not hold a reader too.
    const int reader = open(errPath_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    StartShow();
    Hold("Return");
    pollfd line = {reader, POLLIN, 0};
    char byte = 0;
    const bool read = poll(&line, 1, 10000) == 1 && ::read(reader, &byte, 1) == 1;
    close(reader);
    std::this_thread::sleep_for(500ms);  // a line on every frame, into no pipe
    Release("Return");
    EXPECT_TRUE(read) << "no line came while Return was held";
    const int early = WaitFor(program_, 0ms);
    EXPECT_EQ(early, -1) << "the show ended when its diagnostics could not be written: status " << early;
    Hold("Escape");
    const int status = early >= 0 ? early : WaitFor(program_, kEndsAtOnce);
    Release("Escape");
    EXPECT_EQ(status, 0);
}

// Stopped just before the track's end and continued after it, the show finds
// the track over at its next frame and ends with it.
TEST_F(LiveEndings, StoppedOverTheEndOfTheTrackItStillEndsByItself)
{
    constexpr auto kStopAt = 262500ms;    // music time, from the window's appearance
    constexpr auto kContinueAt = 265000ms;
    StartShow();
    const auto start = Clock::now();
    std::this_thread::sleep_until(start + kStopAt);
    ASSERT_LT(WaitFor(program_, 0ms), 0) << "the show ended before the track did";
    kill(program_, SIGSTOP);
    std::this_thread::sleep_until(start + kContinueAt);
    kill(program_, SIGCONT);
    EXPECT_EQ(WaitFor(program_, 60000ms), 0) << "it played on after its track had ended";
    EXPECT_EQ(Diagnostics(), "");
}

}  // namespace
