#include "support/live_rig.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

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
        // Xvfb picks a free display itself and names it on a pipe, so tests
        // running at the same time (here or in another checkout) never share one.
        int names[2];
        ASSERT_EQ(pipe(names), 0);
        server_ = Spawn({"Xvfb", "-displayfd", std::to_string(names[1]), "-screen", "0", "800x600x24", "-nolisten",
                         "tcp"},
                        {}, "");
        close(names[1]);
        std::string number = ReadDisplayNumber(names[0]);
        close(names[0]);
        if (!number.empty()) {
            display_ = ":" + number;
            for (int i = 0; i < 100 && WaitFor(server_, 0ms) < 0; ++i) {
                if (Xdo("getdisplaygeometry") == 0)
                    return;
                std::this_thread::sleep_for(50ms);
            }
        }
        kill(server_, SIGKILL);
        WaitFor(server_, 2000ms);
    }
    FAIL() << "Xvfb did not start";
}

std::string LiveRig::ReadDisplayNumber(int fd)
{
    std::string number;
    const auto deadline = Clock::now() + 20s;
    while (Clock::now() < deadline) {
        pollfd ready = {fd, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0)
            continue;
        char c;
        if (read(fd, &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    return number;
}

int LiveRig::Xdo(const std::string& args)
{
    // Xvfb refuses a connection now and then (EAGAIN, a few in a hundred on
    // these machines): a key that was never sent would fail the test for the
    // harness's sake, so a refused connection is tried again.
    constexpr int kConnectAttempts = 10;
    const std::string command = "DISPLAY=" + display_ + " xdotool " + args + " 2>&1";
    int status = -1;
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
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
        std::this_thread::sleep_for(20ms);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void LiveRig::StartShow(const std::string& binary, const std::vector<std::string>& env)
{
    std::vector<std::string> all = {"DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy"};
    all.insert(all.end(), env.begin(), env.end());
    // Xvfb refuses a connection now and then; the program then ends at once
    // with "Unable to open SDL: ..." and the harness starts it again. The
    // assertions stay as they are.
    constexpr int kStartAttempts = 3;
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        program_ = Spawn({binary}, all, errPath_);
        // Generous: a sanitized start on a machine shared with other builds is slow.
        const auto deadline = Clock::now() + 30s;
        while (Clock::now() < deadline) {
            if (Xdo("search --name 'Krumlo - VORNAK'") == 0)
                return;
            if (WaitFor(program_, 25ms) >= 0)
                break;  // it ended without a window
        }
        kill(program_, SIGKILL);
        waitpid(program_, nullptr, 0);
    }
    FAIL() << "the show's window did not appear";
}
