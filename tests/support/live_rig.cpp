#include "support/live_rig.h"

#include <signal.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr const char* kShowCaption = "Krumlo - VORNAK";
// Generous: a sanitized start on a machine shared with other builds is slow.
constexpr auto kWindowLimit = 30000ms;
constexpr auto kStopGrace = 2000ms;

}  // namespace

void LiveRig::SetUp()
{
    errPath_ = "/tmp/vornak-live-" + std::to_string(getpid()) + ".err";
    ASSERT_TRUE(server_.Start()) << "Xvfb did not start";
}

void LiveRig::TearDown()
{
    Stop(program_, SIGKILL, kStopGrace);
    if (!server_.Display().empty())
        Xdo("keyup space Escape Return");
    server_.Stop();
    unlink(errPath_.c_str());
}

void LiveRig::StartShow(const std::string& binary, const std::vector<std::string>& env)
{
    ProcessSpec spec;
    spec.argv = {binary};
    spec.env = {"SDL_AUDIODRIVER=dummy"};
    spec.env.insert(spec.env.end(), env.begin(), env.end());
    // The test process itself runs on the dummy video driver; the show runs on X.
    spec.unset = {"SDL_VIDEODRIVER"};
    spec.stderrPath = errPath_;
    program_ = server_.StartWithWindow(spec, kShowCaption, kWindowLimit);
    ASSERT_GT(program_, 0) << "the show's window did not appear";
}
