/*
 * Runs Xvfb as a child process and drives it with xdotool. Start learns the display number through
 * a pipe, then has xdotool prove that clients can connect; a server that fails either step is
 * stopped and another is tried. pid_ and display_ are set together by Start and cleared together
 * by Stop, and the xdotool calls and started programs take their DISPLAY from the latter, so they
 * need a successful Start first.
 */
#include "harness/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr int kServerAttempts = 5;
constexpr auto kDisplayNumberLimit = 20s;  // Xvfb's own start on a loaded machine
// With the pause below, about 5 seconds of waiting, plus the time xdotool itself takes.
constexpr int kConnectionChecks = 100;
constexpr auto kConnectionCheckPause = 50ms;
constexpr int kXdoAttempts = 10;
constexpr auto kXdoPause = 20ms;
constexpr int kStartAttempts = 3;
constexpr auto kWindowCheckPause = 25ms;
constexpr auto kStopGrace = 3000ms;

// The display number Xvfb writes on the pipe `fd` once it listens; empty if none.
std::string ReadDisplayNumber(int fd)
{
    std::string number;
    const auto deadline = HarnessClock::now() + kDisplayNumberLimit;
    while (HarnessClock::now() < deadline) {
        pollfd ready = {fd, POLLIN, 0};
        // The short poll lets the loop look at the deadline again every 100 ms while nothing
        // arrives.
        if (poll(&ready, 1, 100) <= 0)
            continue;
        char c;
        // The number ends with a newline: "99" and a newline give "99". A read of 0 bytes means
        // that the writing end is closed, as when Xvfb has died, and ends the wait early.
        if (read(fd, &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    return number;
}

}  // namespace

bool XServer::Start()
{
    Stop();
    for (int attempt = 0; attempt < kServerAttempts; ++attempt) {
        int names[2];
        if (pipe(names) != 0)
            return false;
        // Only the reading end is closed on exec; Xvfb needs the writing end, whose number it gets
        // as an argument.
        fcntl(names[0], F_SETFD, FD_CLOEXEC);
        pid_ = Spawn({{"Xvfb", "-displayfd", std::to_string(names[1]), "-screen", "0", "800x600x24", "-nolisten", "tcp"}});
        // While this process held a writing end, the pipe would never report its end if Xvfb died.
        close(names[1]);
        std::string number = ReadDisplayNumber(names[0]);
        close(names[0]);
        if (!number.empty()) {
            display_ = ":" + number;
            if (TakesConnections())
                return true;
        }
        Stop();
    }
    return false;
}

bool XServer::TakesConnections() const
{
    // A limit of zero only asks whether the server still runs; once it has ended, further checks
    // are pointless.
    for (int i = 0; i < kConnectionChecks && WaitFor(pid_, 0ms) < 0; ++i) {
        if (Xdo("getdisplaygeometry") == 0)
            return true;
        std::this_thread::sleep_for(kConnectionCheckPause);
    }
    return false;
}

void XServer::Stop()
{
    // The leading :: selects the harness function; without it the name would mean this method.
    if (pid_ > 0)
        ::Stop(pid_, SIGTERM, kStopGrace);
    pid_ = -1;
    display_.clear();
}

int XServer::Xdo(const std::string& args) const
{
    // Error output is joined to the rest because the refusal is recognised by its message. Any
    // other failure is returned at once, without another attempt.
    const std::string command = "DISPLAY=" + display_ + " xdotool " + args + " 2>&1";
    int status = -1;
    for (int attempt = 0; attempt < kXdoAttempts; ++attempt) {
        FILE* out = popen(command.c_str(), "r");
        if (out == nullptr)
            return -1;
        std::string text;
        char chunk[256];
        while (std::fgets(chunk, sizeof chunk, out) != nullptr)
            text += chunk;
        status = pclose(out);
        if (text.find("Can't open display") == std::string::npos)
            break;
        std::this_thread::sleep_for(kXdoPause);
    }
    // A command ended by a signal, or a failed pclose, has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t XServer::StartWithWindow(ProcessSpec spec, const std::string& caption, std::chrono::milliseconds limit) const
{
    // The spec was passed by value, so the caller's own environment list stays unchanged.
    spec.env.push_back("DISPLAY=" + display_);
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        const pid_t pid = Spawn(spec);
        if (pid < 0)
            return -1;
        // The limit starts afresh for each attempt, so three attempts can take up to about three
        // times as long.
        const auto deadline = HarnessClock::now() + limit;
        while (HarnessClock::now() < deadline) {
            if (Xdo("search --name '" + caption + "'") == 0)
                return pid;
            // This is also the pause between two searches, and it is cut short when the program
            // ends.
            if (WaitFor(pid, kWindowCheckPause) >= 0)
                break;  // it ended without a window
        }
        ::Stop(pid, SIGKILL, kStopGrace);
    }
    return -1;
}
