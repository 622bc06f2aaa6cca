// The program as a desktop user starts it while the sound server takes the
// connection and never answers (a socket of the test's own that is never
// read): the pictures come at once, Escape ends the show at any moment of the
// start (at once, while the server is waited for, after), and the show plays
// on through the next output of the chain, SDL's device or the silent sink.
// The program's times are measured in make bench; the bounds here hold on a
// loaded machine and still tell a start held up by the server (2 s for the
// server's own library, half a minute more for SDL's) from one that is not.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/damage_watch.h"
#include "harness/process.h"
#include "harness/x_server.h"
#include "support/monitor_recorder.h"
#include "support/silent_socket.h"
#include "support/track_match.h"

namespace {

using namespace std::chrono_literals;

constexpr char kCaption[] = "Krumlo - VORNAK";
constexpr auto kWindowLimit = 30s;
constexpr auto kStopGrace = 2s;
// From the window to the show's first picture. The show's own start (scene
// 0's images) takes a fraction of a second on a loaded machine; a start that
// waits for the server takes 2 s or more.
constexpr double kFirstPictureLimitMs = 1500;
// From Escape going down to the end of the process (as the live fault tests
// allow a loaded machine); a start held up by SDL's wait takes half a minute.
constexpr auto kExitLimit = 10s;
// The moments Escape goes down, after the window appears: at once, while the
// server's own library waits for it (2 s), and once the show plays on (where
// SDL's device plays to ALSA's null device the show may have raced to its end
// by then: see kPlayedSecondsRead).
constexpr std::chrono::milliseconds kEscapeMoments[] = {0ms, 1000ms, 6000ms};
// By the last moment the next output plays: the track's sound on SDL's device
// (a second of it at least), or the silent sink's line.
constexpr double kPlayedSecondsAtLeast = 1.0;
constexpr double kFoundShare = 0.8;
// ALSA's null device takes the sound as fast as it is given: SDL's device
// plays gigabytes of silence before the show's sound joins it, then the show
// races to its end. The first seconds of sound tell what was played.
constexpr double kPlayedSecondsRead = 10;
constexpr char kNoDevice[] = "No audio output device: playing silently";

enum class Next { SdlDevice, SilentSink };

struct Case {
    const char* name;
    std::vector<std::string> env;  // besides the silent server's
    bool alsaToAFile;              // ALSA's default device is a file of ours
    Next next;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

const Case kCases[] = {
    {"Automatic", {}, true, Next::SdlDevice},
    {"SdlAsked", {"VORNAK_AUDIO=sdl"}, true, Next::SdlDevice},
    {"ServerAsked", {"VORNAK_AUDIO=pulse"}, true, Next::SilentSink},
    {"AutomaticWithoutACard", {}, false, Next::SilentSink},
};

class ProgramWithSilentServer : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        folder_ = "/tmp/vornak-silent-server-" + std::to_string(getpid());
        ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
        server_ = std::make_unique<SilentSocket>(folder_ + "/native");
        ASSERT_TRUE(server_->Listening());
        std::ofstream(folder_ + "/client.conf") << "autospawn = no\n";
        std::ofstream(Conf()) << "pcm.!default {\n  type file\n  slave.pcm { type null }\n  file \"" << Played()
                              << "\"\n  format \"raw\"\n}\n";
        ASSERT_TRUE(display_.Start()) << "no Xvfb";
        ASSERT_TRUE(damage_.Start(display_.Display())) << "no DAMAGE on Xvfb";
        errPath_ = folder_ + "/err";
    }

    void TearDown() override
    {
        if (program_ > 0)
            Stop(program_, SIGKILL, kStopGrace);
        display_.Xdo("keyup Escape");
        damage_.Stop();
        display_.Stop();
        server_.reset();
        for (const char* name : {"/client.conf", "/asound.conf", "/played.raw", "/err"})
            unlink((folder_ + name).c_str());
        rmdir(folder_.c_str());
    }

    std::string Conf() const { return folder_ + "/asound.conf"; }
    std::string Played() const { return folder_ + "/played.raw"; }

    // Starts the show; the moment its window appeared (ms, monotonic).
    double StartShow(const Case& c)
    {
        unlink(Played().c_str());
        std::vector<std::string> env = {"PULSE_SERVER=" + server_->PulseServer(),
                                        "PULSE_CLIENTCONFIG=" + folder_ + "/client.conf",
                                        "XDG_RUNTIME_DIR=" + folder_, "PIPEWIRE_RUNTIME_DIR=" + folder_};
        if (c.alsaToAFile)
            env.push_back("ALSA_CONFIG_PATH=" + Conf());
        env.insert(env.end(), c.env.begin(), c.env.end());
        program_ = display_.StartWithWindow({{VORNAK_BINARY, "--window"},
                                             env,
                                             {"SDL_AUDIODRIVER", "VORNAK_AUDIO", "SDL_VIDEODRIVER", "ALSA_CONFIG_PATH"},
                                             "",
                                             errPath_},
                                            kCaption, kWindowLimit);
        return MonotonicNowMs();
    }

    // The played sound from its first sample that is not silence (SDL's
    // device plays silence until the show's sound joins it).
    std::vector<int16_t> PlayedSound() const
    {
        std::ifstream in(Played(), std::ios::binary);
        const size_t wanted = static_cast<size_t>(kPlayedSecondsRead * MonitorRecorder::kRate) * 2;
        std::vector<int16_t> played, block(1 << 16);
        while (played.size() < wanted) {
            in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size() * 2));
            const auto end = block.begin() + in.gcount() / 2;
            if (end == block.begin())
                break;
            const auto from = played.empty() ? std::find_if(block.begin(), end, [](int16_t v) { return v != 0; })
                                             : block.begin();
            played.insert(played.end(), from, end);
        }
        played.resize(std::min(played.size(), wanted));
        return played;
    }

    void ExpectTheNextOutputPlayed(const Case& c, const std::string& diagnostics)
    {
        if (c.next == Next::SilentSink) {
            EXPECT_NE(diagnostics.find(kNoDevice), std::string::npos) << diagnostics;
            return;
        }
        EXPECT_EQ(diagnostics.find(kNoDevice), std::string::npos) << diagnostics;
        const std::vector<int16_t> played = PlayedSound();
        const double seconds = static_cast<double>(played.size()) / 2 / MonitorRecorder::kRate;
        ASSERT_GE(seconds, kPlayedSecondsAtLeast) << "SDL's device played nothing: " << diagnostics;
        int rate = 0;
        const std::vector<int16_t> track = DecodeTrack(std::string(VORNAK_SOURCE_DIR) + "/resources/track.ogg", &rate);
        const TrackMatch match = MatchRecording(played, track);
        ASSERT_GT(match.loudBlocks, 0) << "only silence was played";
        EXPECT_GE(static_cast<double>(match.blocks.size()), kFoundShare * match.loudBlocks)
            << "what was played is not the track";
    }

    std::string folder_;
    std::unique_ptr<SilentSocket> server_;
    XServer display_;
    DamageWatch damage_;
    std::string errPath_;
    pid_t program_ = -1;
};

TEST_P(ProgramWithSilentServer, PicturesComeAtOnceEscapeEndsTheShowAtEveryMomentAndTheNextOutputPlays)
{
    const Case& c = GetParam();
    if (!c.alsaToAFile && access("/proc/asound/cards", F_OK) == 0)
        GTEST_SKIP() << "this machine has ALSA's kernel side: SDL would play on its cards";
    for (const auto moment : kEscapeMoments) {
        SCOPED_TRACE("Escape " + std::to_string(moment.count()) + " ms after the window");
        const double windowMs = StartShow(c);
        ASSERT_GT(program_, 0) << "no window";
        std::this_thread::sleep_for(moment);
        display_.Xdo("keydown Escape");
        const auto pressed = std::chrono::steady_clock::now();
        const int status = WaitFor(program_, std::chrono::duration_cast<std::chrono::milliseconds>(kExitLimit));
        const auto took = std::chrono::steady_clock::now() - pressed;
        display_.Xdo("keyup Escape");
        if (status < 0)
            Stop(program_, SIGKILL, kStopGrace);
        program_ = -1;
        EXPECT_EQ(status, 0) << "Escape did not end the show within " << kExitLimit.count() << " s";
        const double exitMs = std::chrono::duration<double, std::milli>(took).count();
        const double firstPictureMs = FirstReportMs(damage_.ReportsMs(), windowMs);
        std::printf("%s, Escape at %lld ms: first picture %.0f ms after the window, exit %.0f ms after Escape\n",
                    c.name, static_cast<long long>(moment.count()), firstPictureMs > 0 ? firstPictureMs - windowMs : -1,
                    exitMs);
        if (moment > 0ms) {
            ASSERT_GT(firstPictureMs, 0) << "no picture at all";
            EXPECT_LT(firstPictureMs - windowMs, kFirstPictureLimitMs);
        }
        if (moment == kEscapeMoments[std::size(kEscapeMoments) - 1])
            ExpectTheNextOutputPlayed(c, ReadFile(errPath_));
    }
}

INSTANTIATE_TEST_SUITE_P(Choices, ProgramWithSilentServer, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
