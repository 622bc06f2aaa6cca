#include "support/live_rig.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFirstDisplay = 200;   // X display numbers used by the tests
constexpr int kDisplayChoices = 700;

}  // namespace

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& errPath)
{
    pid_t pid = fork();
    if (pid == 0) {
        int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(devNull, 1);
        int err = errPath.empty() ? devNull : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        // The test process itself runs on the dummy video driver; the show runs on X.
        unsetenv("SDL_VIDEODRIVER");
        for (const std::string& e : env)
            putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

int WaitFor(pid_t pid, std::chrono::milliseconds limit)
{
    auto end = Clock::now() + limit;
    do {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(1ms);
    } while (Clock::now() < end);
    return -1;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void LiveRig::SetUp()
{
    errPath_ = "/tmp/vornak-live-" + std::to_string(getpid()) + ".err";
    StartServer();
}

void LiveRig::TearDown()
{
    if (program_ > 0 && WaitFor(program_, 0ms) < 0) {
        kill(program_, SIGKILL);
        WaitFor(program_, 2000ms);
    }
    Xdo("keyup space Escape Return");
    kill(server_, SIGTERM);
    WaitFor(server_, 3000ms);
    unlink(errPath_.c_str());
}

void LiveRig::StartServer()
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Another test may hold a display number: each attempt takes the next one.
        display_ = ":" + std::to_string(kFirstDisplay + (getpid() + attempt) % kDisplayChoices);
        server_ = Spawn({"Xvfb", display_, "-screen", "0", "800x600x24", "-nolisten", "tcp"}, {}, "");
        for (int i = 0; i < 100; ++i) {
            if (Xdo("getdisplaygeometry") == 0)
                return;
            if (WaitFor(server_, 50ms) >= 0)
                break;  // the server gave up, most likely on a display in use
        }
        kill(server_, SIGKILL);
        WaitFor(server_, 2000ms);
    }
    FAIL() << "Xvfb did not start on " << display_;
}

int LiveRig::Xdo(const std::string& args)
{
    std::string command = "DISPLAY=" + display_ + " xdotool " + args + " >/dev/null 2>&1";
    return std::system(command.c_str());
}

void LiveRig::StartShow(const std::string& binary, const std::vector<std::string>& env)
{
    std::vector<std::string> all = {"DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy"};
    all.insert(all.end(), env.begin(), env.end());
    program_ = Spawn({binary}, all, errPath_);
    // Generous: a sanitized start on a machine shared with other builds is slow.
    const auto deadline = Clock::now() + 60s;
    while (Clock::now() < deadline) {
        if (Xdo("search --name 'Krumlo - VORNAK'") == 0)
            return;
        if (WaitFor(program_, 25ms) >= 0)
            break;  // it ended without a window
    }
    FAIL() << "the show's window did not appear";
}
