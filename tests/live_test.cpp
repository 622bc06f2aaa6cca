// The real program end to end: under its own Xvfb server (800 x 600, the size
// the full-screen picture is scaled to) with SDL's dummy audio driver.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Starts `argv` with extra environment entries; standard error goes to `errPath`.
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

// Waits up to `limit` for the process; its exit status, or -1 if it is still running.
int WaitFor(pid_t pid, std::chrono::milliseconds limit)
{
    auto end = Clock::now() + limit;
    do {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(5ms);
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

class Live : public ::testing::Test {
protected:
    void SetUp() override
    {
        display_ = ":" + std::to_string(200 + getpid() % 700);
        errPath_ = "/tmp/vornak-live-" + std::to_string(getpid()) + ".err";
        StartServer();
    }

    void TearDown() override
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

    // X connections to a fresh Xvfb fail now and then: the connection is
    // retried, never an assertion.
    void StartServer()
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            server_ = Spawn({"Xvfb", display_, "-screen", "0", "800x600x24", "-nolisten", "tcp"}, {}, "");
            for (int i = 0; i < 100; ++i) {
                if (Xdo("getdisplaygeometry") == 0)
                    return;
                std::this_thread::sleep_for(50ms);
            }
            kill(server_, SIGKILL);
            WaitFor(server_, 2000ms);
        }
        FAIL() << "Xvfb did not start on " << display_;
    }

    int Xdo(const std::string& args)
    {
        std::string command = "DISPLAY=" + display_ + " xdotool " + args + " >/dev/null 2>&1";
        return std::system(command.c_str());
    }

    void StartShow()
    {
        program_ = Spawn({VORNAK_BINARY}, {"DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy"}, errPath_);
        for (int i = 0; i < 200; ++i) {
            if (Xdo("search --name 'Krumlo - VORNAK'") == 0)
                return;
            std::this_thread::sleep_for(25ms);
        }
        FAIL() << "the show's window did not appear";
    }

    // Holds a key for a while: a quick tap delivers key-down and key-up in the
    // same poll, and the key-state array never shows it held.
    void Hold(const std::string& key) { Xdo("keydown " + key); }
    void Release(const std::string& key) { Xdo("keyup " + key); }

    std::string Diagnostics() { return ReadFile(errPath_); }

    std::string display_;
    std::string errPath_;
    pid_t server_ = -1;
    pid_t program_ = -1;
};

TEST_F(Live, HoldingSpaceRacesThroughEveryScene)
{
    StartShow();
    Hold("space");
    int status = WaitFor(program_, 30000ms);
    Release("space");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Diagnostics(), "");
}

TEST_F(Live, EscapeEndsTheShowAtOnce)
{
    StartShow();
    std::this_thread::sleep_for(500ms);
    Hold("Escape");
    auto pressed = Clock::now();
    int status = WaitFor(program_, 5000ms);
    Release("Escape");
    EXPECT_EQ(status, 0);
    EXPECT_LT(Clock::now() - pressed, 1000ms);
}

TEST_F(Live, ReturnWritesTheSceneAndMusicTime)
{
    StartShow();
    std::this_thread::sleep_for(300ms);
    Hold("Return");
    std::this_thread::sleep_for(300ms);
    Release("Return");
    Hold("Escape");
    EXPECT_EQ(WaitFor(program_, 5000ms), 0);
    Release("Escape");
    std::string text = Diagnostics();
    EXPECT_EQ(text.rfind("scene: 0, next pos: ", 0), 0u) << text;
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(Live, PlaysToItsEndByItself)
{
    auto start = Clock::now();
    StartShow();
    int status = WaitFor(program_, 300000ms);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(seconds, 263.0, 3.0) << "the show ends with the track";
    EXPECT_EQ(Diagnostics(), "");
}

TEST(LiveWithoutVideo, UnusableVideoDriverIsFatal)
{
    std::string err = "/tmp/vornak-novideo-" + std::to_string(getpid()) + ".err";
    pid_t pid = Spawn({VORNAK_BINARY}, {"SDL_VIDEODRIVER=nonesuch", "SDL_AUDIODRIVER=dummy"}, err);
    EXPECT_EQ(WaitFor(pid, 10000ms), 1);
    EXPECT_EQ(ReadFile(err).rfind("Unable to open SDL: ", 0), 0u) << ReadFile(err);
    unlink(err.c_str());
}

}  // namespace
