// The program itself through a sound server of our own (PulseAudio, and
// PipeWire with its PulseAudio layer), as a desktop user runs it (no audio
// variable set): it plays through the server, the track reaching the sink's
// monitor; when the server is restarted in the middle of the show, the sound
// comes back at the show's position, not where it stopped; and where no
// server answers the PulseAudio protocol, SDL's device plays instead.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/damage_watch.h"
#include "harness/process.h"
#include "harness/x_server.h"
#include "support/monitor_recorder.h"
#include "support/sound_server.h"
#include "support/track_match.h"

namespace {

using namespace std::chrono_literals;

constexpr char kCaption[] = "Krumlo - VORNAK";
constexpr auto kWindowLimit = 30s;
constexpr auto kEndLimit = 10s;
constexpr double kRecordSeconds = 30;
constexpr auto kPlayFor = 3s;
constexpr auto kUnpacedTrackLimit = 60s;  // the whole track through a device that never waits
// The track is loud from its first second: a played stretch of sound has
// most of its blocks found in the track.
constexpr double kFoundShare = 0.8;
// After the restart the sound is where the show's clock is: within the
// output's buffer and the reconnection's timing of it. Resuming where the
// sound stopped would be off by the whole outage (a second or more).
constexpr double kResumedAtTheShowsPositionMs = 150;
// The goal is one second from the server answering; a loaded machine gets twice that.
constexpr double kResumeLimitMs = 2000;
// While the server dies and comes back the picture moves on: the show draws a
// picture every frame, and a loaded machine holds one up for a tenth of a
// second now and then. A show that waits for the output stands still for
// the time the server takes to come back (well over half a second).
constexpr double kStillLimitMs = 500;
constexpr double kWatchBeforeKillMs = 1000;
constexpr auto kAwayFor = 1s;

struct Placed {
    double atMs;          // monotonic
    double trackSeconds;  // what was played then
};

// Every block of the recording found in the track, with the moment it was played.
std::vector<Placed> PlaceInTrack(const MonitorRecorder& recorder, const std::vector<int16_t>& track,
                                 TrackMatch* match = nullptr)
{
    const TrackMatch found = MatchRecording(recorder.Pcm(), track);
    std::vector<Placed> placed;
    for (const MatchedBlock& b : found.blocks)
        placed.push_back({recorder.SampleMs(static_cast<double>(b.recordSample)),
                          static_cast<double>(b.recordSample + b.lag) / MonitorRecorder::kRate});
    if (match != nullptr)
        *match = found;
    return placed;
}

// The median of track position minus wall time, ms: where the music stands
// against the clock.
double MedianOffsetMs(const std::vector<Placed>& placed)
{
    std::vector<double> offsets;
    for (const Placed& p : placed)
        offsets.push_back(p.trackSeconds * 1000 - p.atMs);
    std::sort(offsets.begin(), offsets.end());
    return offsets[offsets.size() / 2];
}

class ProgramSound : public ::testing::TestWithParam<SoundServerKind> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server_.Start()) << server_.Error();
        ASSERT_TRUE(display_.Start()) << "no Xvfb";
        int rate = 0;
        track_ = DecodeTrack(std::string(VORNAK_SOURCE_DIR) + "/resources/track.ogg", &rate);
        ASSERT_EQ(rate, MonitorRecorder::kRate);
        errPath_ = "/tmp/vornak-program-sound-" + std::to_string(getpid()) + ".err";
    }

    void TearDown() override
    {
        if (program_ > 0)
            Stop(program_, SIGKILL, kEndLimit);
        unlink(errPath_.c_str());
    }

    bool Record(MonitorRecorder& recorder)
    {
        return recorder.Start(server_.PulseServer(), server_.MonitorName(), kRecordSeconds);
    }

    // The show as a desktop user starts it: no audio variable of ours or SDL's.
    // `more`: NAME=VALUE entries besides the server's client environment.
    void StartShow(const std::vector<std::string>& more = {})
    {
        std::vector<std::string> env = server_.ClientEnv();
        env.insert(env.end(), more.begin(), more.end());
        env.push_back("DISPLAY=" + display_.Display());
        program_ = display_.StartWithWindow(
            {{VORNAK_BINARY, "--window"}, env, {"SDL_AUDIODRIVER", "VORNAK_AUDIO", "SDL_VIDEODRIVER"}, "", errPath_},
            kCaption, kWindowLimit);
        ASSERT_GT(program_, 0) << "no window";
    }

    // Ends the show as the window manager would; its exit status.
    int EndShow()
    {
        const ProcessEnd end = Stop(program_, SIGTERM, kEndLimit);
        program_ = -1;
        return end.status;
    }

    std::string Diagnostics() const { return ReadFile(errPath_); }

    SoundServer server_{GetParam()};
    XServer display_;
    std::vector<int16_t> track_;
    std::string errPath_;
    pid_t program_ = -1;
};

// The track from its beginning is what was played (`samples`, interleaved
// stereo at the track's rate), and nothing said there was no device.
void ExpectTheTrackPlayed(const std::vector<int16_t>& samples, const std::vector<int16_t>& track,
                          const std::string& diagnostics)
{
    EXPECT_EQ(diagnostics.find("No audio output device"), std::string::npos) << diagnostics;
    const TrackMatch match = MatchRecording(samples, track);
    ASSERT_GT(match.loudBlocks, 0) << "no sound was played";
    EXPECT_GE(static_cast<double>(match.blocks.size()), kFoundShare * match.loudBlocks)
        << "what was played is not the track";
    ASSERT_FALSE(match.blocks.empty());
    const MatchedBlock& first = match.blocks.front();
    EXPECT_LT(static_cast<double>(first.recordSample + first.lag) / MonitorRecorder::kRate, 1.0)
        << "the track did not start at its beginning";
}

TEST_P(ProgramSound, PlaysThroughTheSoundServerOfItsOwnChoice)
{
    MonitorRecorder recorder;
    ASSERT_TRUE(Record(recorder)) << recorder.Error();
    StartShow();
    std::this_thread::sleep_for(kPlayFor);
    EXPECT_EQ(EndShow(), 0);
    recorder.Stop();
    ExpectTheTrackPlayed(recorder.Pcm(), track_, Diagnostics());
}

TEST_P(ProgramSound, ARestartOfTheServerMidShowBringsTheSoundBackAtTheShowsPosition)
{
    MonitorRecorder before;
    ASSERT_TRUE(Record(before)) << before.Error();
    StartShow();
    std::this_thread::sleep_for(kPlayFor);
    before.Stop();
    server_.Stop();
    std::this_thread::sleep_for(500ms);  // the show plays on with no server at all
    ASSERT_TRUE(server_.Start()) << server_.Error();
    const double answeredMs = MonotonicNowMs();
    MonitorRecorder after;
    ASSERT_TRUE(Record(after)) << after.Error();
    std::this_thread::sleep_for(kPlayFor);
    after.Stop();
    EXPECT_EQ(EndShow(), 0);

    const std::vector<Placed> played = PlaceInTrack(before, track_);
    const std::vector<Placed> resumed = PlaceInTrack(after, track_);
    ASSERT_FALSE(played.empty()) << "no sound before the restart";
    ASSERT_FALSE(resumed.empty()) << "no sound after the restart: " << Diagnostics();
    const double backAfterMs = resumed.front().atMs - answeredMs;
    const double movedMs = MedianOffsetMs(resumed) - MedianOffsetMs(played);
    std::printf("sound back %.0f ms after the server answered, %+.1f ms from the show's position\n", backAfterMs,
                movedMs);
    EXPECT_LE(backAfterMs, kResumeLimitMs);
    EXPECT_LE(std::abs(movedMs), kResumedAtTheShowsPositionMs)
        << "the music should have run on while the server was away";
    const std::string said = Diagnostics();
    EXPECT_NE(said.find("Sound server connection lost"), std::string::npos) << said;
    EXPECT_NE(said.find("Sound server connection back"), std::string::npos) << said;
    EXPECT_EQ(said.find("No audio output device"), std::string::npos) << said;
}

// The server killed (as a crash ends it) and started again: the picture never
// stands still, and the sound comes back at the show's position. PulseAudio's
// alone: after a kill, PipeWire's layer starts a new stream's sound 0.1 to
// 0.5 s later than its timing of the stream says, which the output cannot see.
class ProgramSoundKilled : public ProgramSound {};

TEST_P(ProgramSoundKilled, AKillOfTheServerMidShowNeverStopsThePicture)
{
    DamageWatch pictures;
    ASSERT_TRUE(pictures.Start(display_.Display())) << "no DAMAGE on Xvfb";
    MonitorRecorder before;
    ASSERT_TRUE(Record(before)) << before.Error();
    StartShow();
    std::this_thread::sleep_for(kPlayFor);
    before.Stop();
    const double killedMs = MonotonicNowMs();
    server_.Kill();
    std::this_thread::sleep_for(kAwayFor);
    const double restartedMs = MonotonicNowMs();
    ASSERT_TRUE(server_.Start()) << server_.Error();
    MonitorRecorder after;
    ASSERT_TRUE(Record(after)) << after.Error();
    std::this_thread::sleep_for(kPlayFor);
    after.Stop();
    const double endMs = MonotonicNowMs();
    EXPECT_EQ(EndShow(), 0);
    pictures.Stop();

    const std::vector<double> shown = pictures.ChangesMs();
    const double stillBeforeMs = LongestStillMs(shown, killedMs - kWatchBeforeKillMs, killedMs);
    const double stillMs = LongestStillMs(shown, killedMs, endMs);
    const double stillAwayMs = LongestStillMs(shown, killedMs, restartedMs);
    const double flipGapMs = LongestStillMs(pictures.ReportsMs(), killedMs, endMs);
    const std::vector<Placed> played = PlaceInTrack(before, track_);
    const std::vector<Placed> resumed = PlaceInTrack(after, track_);
    ASSERT_FALSE(played.empty()) << "no sound before the kill";
    ASSERT_FALSE(resumed.empty()) << "no sound after the server came back: " << Diagnostics();
    const double movedMs = MedianOffsetMs(resumed) - MedianOffsetMs(played);
    std::printf("picture still at most %.0f ms from the kill on (%.0f ms while the server was away, %.0f ms in the "
                "second before; drawing paused at most %.0f ms), sound back %+.1f ms from the show's position\n",
                stillMs, stillAwayMs, stillBeforeMs, flipGapMs, movedMs);
    EXPECT_LT(stillMs, kStillLimitMs) << "the picture stood still while the server was away";
    EXPECT_LE(std::abs(movedMs), kResumedAtTheShowsPositionMs);
    EXPECT_NE(Diagnostics().find("Sound server connection back"), std::string::npos) << Diagnostics();
}

INSTANTIATE_TEST_SUITE_P(Servers, ProgramSound,
                         ::testing::Values(SoundServerKind::kPulseAudio, SoundServerKind::kPipeWire),
                         [](const auto& info) { return SoundServerName(info.param); });
INSTANTIATE_TEST_SUITE_P(PulseAudio, ProgramSoundKilled, ::testing::Values(SoundServerKind::kPulseAudio),
                         [](const auto& info) { return SoundServerName(info.param); });

// Where no sound server answers, the show plays through SDL's device. Here
// the device is ALSA's default, made (by a configuration of our own) a file
// of raw samples: whatever reaches it can only have come through SDL. Its
// slave, ALSA's null device, takes samples as fast as they come, so the show
// runs through its whole track in seconds and ends with it by itself. (Ended
// from outside instead, at a fixed moment, it could be ending already: a
// signal then meets SDL's default handler, restored at its exit.)
class ProgramSoundWithoutServer : public ProgramSound {
protected:
    void SetUp() override
    {
        ProgramSound::SetUp();
        folder_ = "/tmp/vornak-no-server-" + std::to_string(getpid());
        ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
        std::ofstream conf(Conf());
        conf << "pcm.!default {\n  type file\n  slave.pcm { type null }\n  file \"" << Played()
             << "\"\n  format \"raw\"\n}\n";
        ASSERT_TRUE(conf.good());
    }

    void TearDown() override
    {
        ProgramSound::TearDown();
        unlink(Played().c_str());
        unlink(Conf().c_str());
        rmdir(folder_.c_str());
    }

    std::string Conf() const { return folder_ + "/asound.conf"; }
    std::string Played() const { return folder_ + "/played.raw"; }

    std::string folder_;
};

TEST_P(ProgramSoundWithoutServer, PlaysThroughSdlsDevice)
{
    server_.Stop();
    StartShow({"ALSA_CONFIG_PATH=" + Conf()});
    const int status = WaitFor(program_, kUnpacedTrackLimit);
    ASSERT_GE(status, 0) << "still playing after " << kUnpacedTrackLimit.count() << " s: the device kept time";
    program_ = -1;
    EXPECT_EQ(status, 0);

    std::ifstream in(Played(), std::ios::binary);
    std::vector<int16_t> played;
    int16_t sample = 0;
    while (in.read(reinterpret_cast<char*>(&sample), sizeof sample))
        played.push_back(sample);
    ExpectTheTrackPlayed(played, track_, Diagnostics());
}

INSTANTIATE_TEST_SUITE_P(PulseAudio, ProgramSoundWithoutServer, ::testing::Values(SoundServerKind::kPulseAudio),
                         [](const auto& info) { return SoundServerName(info.param); });

}  // namespace
