// The libpulse output against sound servers of our own. Every sample it plays
// carries its own number, so the sink's monitor tells which output sample was
// played when: what Heard() says is at the speaker must be what reaches the
// monitor at that moment; after the server dies and comes back the sound must
// resume at the position the clock has reached; while the sink is suspended
// the position must stand still; a client that gets no processor for a
// moment must not leave a gap in the sound; one that gets none for longer
// than its buffer runs dry, says so in its log, and its position follows the
// sound again once it plays on.
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "platform/audio/output_pulse.h"
#include "support/graph_profile.h"
#include "support/monitor_recorder.h"
#include "support/silent_socket.h"
#include "support/sound_server.h"
#include "support/stderr_capture.h"

namespace {

using namespace std::chrono_literals;

constexpr int kRate = 44100;
constexpr double kSamplesPerMs = kRate / 1000.0;
constexpr auto kSamplePeriod = 5ms;
constexpr double kSettleMs = 500;           // after a start, before Heard is compared
// Heard against the monitor. The output's buffer alone is 250 ms: a position
// that leaves out the server's latency, or counts what was written, is off by
// more than the median bound (after a reconnection the median has been seen
// 0 to 5.5 ms off); a clock that stalls, jumps or drifts puts more
// than a tenth of the readings beyond the second bound. (A loaded machine
// makes the server miss a period now and then: single readings may stray.)
constexpr double kMedianBoundMs = 10;
constexpr double kEveryBoundMs = 20;
constexpr double kShareWithin = 0.9;
// Restart: the server stays away this long, so that sound resuming where it
// stopped (instead of where the clock is) is off by far more than the bound.
constexpr auto kOutage = 1000ms;
constexpr double kResumePositionBoundMs = 250;
constexpr double kResumeLimitMs = 2000;     // the goal is one second; a loaded machine gets twice that
constexpr double kStillBoundMs = 10;        // how far a suspended position may creep
// A fill that costs what decoding costs on a loaded machine: a tenth of the
// sound's own duration. Taking an outage of seconds in one go then holds the
// mainloop, and every reading of the position, for most of a second.
constexpr double kFillCostShare = 0.1;
constexpr auto kLongOutage = 6000ms;
constexpr double kHeardWaitLimitMs = 250;   // longest a reading may wait, on a loaded machine
// A server that takes the connection and never answers: Open gives up this
// soon after it is asked to (the server's own wait is 2 s).
constexpr double kGiveUpLimitMs = 1000;
constexpr auto kGiveUpAfter = 200ms;
// A client left without a processor this long (a loaded machine) plays on
// from the server's buffer; a buffer of a few tens of ms runs dry for most of it.
constexpr auto kStall = 150ms;
// Longer than the whole buffer: the stream runs dry.
constexpr auto kStallPastTheBuffer = PulseOutput::kBufferDepth + 250ms;

// Output sample n carries n + 1: the low 15 bits on the left, the next 15 on the right.
void FillWithSampleNumbers(int16_t* out, int samples, void* context)
{
    auto* next = static_cast<std::atomic<int64_t>*>(context);
    int64_t n = next->fetch_add(samples);
    for (int i = 0; i < samples; ++i, ++n) {
        out[2 * i] = static_cast<int16_t>((n + 1) & 0x7fff);
        out[2 * i + 1] = static_cast<int16_t>(((n + 1) >> 15) & 0x7fff);
    }
}

void FillSlowly(int16_t* out, int samples, void* context)
{
    FillWithSampleNumbers(out, samples, context);
    std::this_thread::sleep_for(std::chrono::duration<double>(kFillCostShare * samples / kRate));
}

// Sample numbers, but the fill that follows a request stops the thread that
// called it for `stall` first: the output's own thread, as a loaded machine
// would stop it, while the server plays on.
struct StallingFill {
    std::atomic<int64_t> next{0};
    std::atomic<bool> stallNext{false};
    std::chrono::milliseconds stall = kStall;
};

void FillAfterAStall(int16_t* out, int samples, void* context)
{
    auto* fill = static_cast<StallingFill*>(context);
    if (fill->stallNext.exchange(false))
        std::this_thread::sleep_for(fill->stall);
    FillWithSampleNumbers(out, samples, &fill->next);
}

int Count(const std::string& text, const std::string& what)
{
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// The output sample a recorded sample carries; -1 for silence.
int64_t SampleNumber(const std::vector<int16_t>& pcm, int64_t k)
{
    const int64_t value = (static_cast<int64_t>(pcm[2 * k + 1]) << 15) | pcm[2 * k];
    return value - 1;
}

double NowMs()
{
    return std::chrono::duration<double, std::milli>(AudioClock::now().time_since_epoch()).count();
}

struct Reading {
    double atMs;
    int64_t heard;
};

std::vector<Reading> ReadHeard(PulseOutput& output, std::chrono::milliseconds span)
{
    std::vector<Reading> readings;
    const auto end = AudioClock::now() + span;
    while (AudioClock::now() < end) {
        const auto now = AudioClock::now();
        int64_t sample = 0;
        if (output.Heard(now, &sample))
            readings.push_back({std::chrono::duration<double, std::milli>(now.time_since_epoch()).count(), sample});
        std::this_thread::sleep_for(kSamplePeriod);
    }
    return readings;
}

// The recorded sample played at `atMs`, or -1 outside the recording.
int64_t RecordedAt(const MonitorRecorder& recorder, double atMs)
{
    int64_t low = 0, high = recorder.Samples() - 1;
    if (high < 0 || recorder.SampleMs(0) > atMs || recorder.SampleMs(static_cast<double>(high)) < atMs)
        return -1;
    while (low < high) {
        const int64_t middle = (low + high) / 2;
        if (recorder.SampleMs(static_cast<double>(middle)) < atMs)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// Heard minus what the monitor had at the same moment, ms, for every reading
// from `fromMs` on that falls on recorded sound.
std::vector<double> HeardErrors(const std::vector<Reading>& readings, const MonitorRecorder& recorder, double fromMs)
{
    std::vector<double> errors;
    for (const Reading& r : readings) {
        if (r.atMs < fromMs)
            continue;
        const int64_t k = RecordedAt(recorder, r.atMs);
        if (k < 0)
            continue;
        const int64_t played = SampleNumber(recorder.Pcm(), k);
        if (played < 0)
            continue;
        errors.push_back(static_cast<double>(r.heard - played) / kSamplesPerMs);
    }
    return errors;
}

// The places where the sound stopped and went on: a recorded sample that
// follows its output sample's predecessor later than the next recorded
// sample (the server ran dry and played silence in between). A stretch the
// recorder lost (PipeWire's layer drops a period of the monitor now and then)
// moves the recording and the output samples on alike, or the output samples
// further: it is not one.
int Stops(const std::vector<int16_t>& pcm)
{
    const int64_t samples = static_cast<int64_t>(pcm.size()) / 2;
    int count = 0;
    bool sounding = false;
    int64_t lag = 0;   // recorded sample minus output sample
    for (int64_t k = 0; k < samples; ++k) {
        const int64_t number = SampleNumber(pcm, k);
        if (number < 0)
            continue;
        if (sounding && k - number > lag)
            ++count;
        lag = k - number;
        sounding = true;
    }
    return count;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void ExpectHeardFollowsMonitor(const std::vector<double>& errors, const char* when)
{
    ASSERT_GT(errors.size(), 100u) << when << ": too few readings fell on recorded sound";
    const double median = Median(errors);
    const auto within = std::count_if(errors.begin(), errors.end(),
                                      [](double e) { return std::abs(e) <= kEveryBoundMs; });
    const double share = static_cast<double>(within) / static_cast<double>(errors.size());
    const auto [least, most] = std::minmax_element(errors.begin(), errors.end());
    std::printf("%s: Heard minus monitor %.2f ms median, %.2f to %.2f ms, %.1f %% of %zu readings within %.0f ms\n",
                when, median, *least, *most, share * 100, errors.size(), kEveryBoundMs);
    EXPECT_LE(std::abs(median), kMedianBoundMs) << when;
    EXPECT_GE(share, kShareWithin) << when;
}

class PulseOutputTest : public ::testing::TestWithParam<SoundServerKind> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server_.Start()) << server_.Error();
        for (const std::string& entry : server_.ClientEnv()) {
            const size_t equals = entry.find('=');
            setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
        }
    }

    bool Record(MonitorRecorder& recorder)
    {
        return recorder.Start(server_.PulseServer(), server_.MonitorName(), 60);
    }


    SoundServer server_{GetParam()};
    std::atomic<int64_t> next_{0};
};

TEST_P(PulseOutputTest, HeardIsWhatReachesTheMonitor)
{
    MonitorRecorder recorder;
    ASSERT_TRUE(Record(recorder)) << recorder.Error();
    PulseOutput output;
    ASSERT_TRUE(output.Open(kRate, FillWithSampleNumbers, &next_));
    const double startedMs = NowMs();
    output.Start();
    const std::vector<Reading> readings = ReadHeard(output, 4s);
    // The output raises its own thread's priority, never its caller's (the
    // show's drawing thread).
    EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER) << "the calling thread was made real-time";
    output.Close();
    recorder.Stop();
    ExpectHeardFollowsMonitor(HeardErrors(readings, recorder, startedMs + kSettleMs), server_.Name());
    for (size_t i = 1; i < readings.size(); ++i)
        EXPECT_GE(readings[i].heard, readings[i - 1].heard) << "reading " << i << " went backwards";
}

TEST_P(PulseOutputTest, SoundComesBackAtTheClocksPositionAfterTheServerDies)
{
    PulseOutput output;
    ASSERT_TRUE(output.Open(kRate, FillWithSampleNumbers, &next_));
    output.Start();
    ReadHeard(output, 1500ms);
    server_.Kill();
    const double killedMs = NowMs();
    int64_t heardAtKill = 0;
    ASSERT_TRUE(output.Heard(AudioClock::now(), &heardAtKill));
    std::this_thread::sleep_for(kOutage);
    ASSERT_TRUE(server_.Start()) << server_.Error();
    const double backMs = NowMs();
    MonitorRecorder recorder;
    ASSERT_TRUE(Record(recorder)) << recorder.Error();
    const std::vector<Reading> readings = ReadHeard(output, 3500ms);
    recorder.Stop();
    output.Close();

    int64_t first = 0;
    while (first < recorder.Samples() && SampleNumber(recorder.Pcm(), first) < 0)
        ++first;
    ASSERT_LT(first, recorder.Samples()) << "no sound reached the monitor after the restart";
    const double resumedMs = recorder.SampleMs(static_cast<double>(first));
    const double expected = static_cast<double>(heardAtKill) + (resumedMs - killedMs) * kSamplesPerMs;
    const double positionErrorMs = (SampleNumber(recorder.Pcm(), first) - expected) / kSamplesPerMs;
    std::printf("%s: sound back %.0f ms after the server answered, %.1f ms from the clock's position\n",
                server_.Name(), resumedMs - backMs, positionErrorMs);
    EXPECT_LE(resumedMs - backMs, kResumeLimitMs);
    EXPECT_LE(std::abs(positionErrorMs), kResumePositionBoundMs);
    ExpectHeardFollowsMonitor(HeardErrors(readings, recorder, resumedMs + kSettleMs), "after the restart");
}

// While the server is away and when it comes back, a reading of the position
// never waits for the sound of the outage to be taken from fill.
TEST_P(PulseOutputTest, HeardNeverWaitsLongWhenTheServerComesBack)
{
    PulseOutput output;
    ASSERT_TRUE(output.Open(kRate, FillSlowly, &next_));
    output.Start();
    ReadHeard(output, 1000ms);
    std::atomic<bool> reading{true};
    double longestMs = 0;
    std::thread reader([&] {
        while (reading.load()) {
            const auto asked = AudioClock::now();
            int64_t sample = 0;
            output.Heard(asked, &sample);
            longestMs = std::max(longestMs, std::chrono::duration<double, std::milli>(AudioClock::now() - asked).count());
            std::this_thread::sleep_for(kSamplePeriod);
        }
    });
    server_.Kill();
    std::this_thread::sleep_for(kLongOutage);
    const bool restarted = server_.Start();
    std::this_thread::sleep_for(2000ms);
    reading = false;
    reader.join();
    output.Close();
    ASSERT_TRUE(restarted) << server_.Error();
    std::printf("%s: the longest reading of the position took %.1f ms\n", server_.Name(), longestMs);
    EXPECT_LT(longestMs, kHeardWaitLimitMs);
}

// On PipeWire the graph's driver that wakes late catches up with cycles the
// layer's streams cannot all keep: a period of ours the sink went without is
// a stop no client can prevent. The graph's own account tells those apart
// (GraphProfile), and the server tells the output when its stream ran dry.
class StallTest : public PulseOutputTest {
protected:
    struct Stalled {
        std::vector<Reading> readings;
        double stalledMs = 0;
        int stops = 0;
        int64_t graphCycles = 0;  // the PipeWire graph ran while the stream played
        int64_t graphMissed = 0;  // periods of ours it missed
        std::string log;
    };

    void Play(std::chrono::milliseconds stall, MonitorRecorder& recorder, Stalled& run)
    {
        ASSERT_TRUE(Record(recorder)) << recorder.Error();
        GraphProfile graph;
        if (GetParam() == SoundServerKind::kPipeWire)
            graph.Start(server_.ClientEnv(), server_.Folder());
        StallingFill fill;
        fill.stall = stall;
        StderrCapture log;
        PulseOutput output;
        ASSERT_TRUE(output.Open(kRate, FillAfterAStall, &fill));
        output.Start();
        run.readings = ReadHeard(output, 1500ms);
        fill.stallNext = true;
        run.stalledMs = NowMs();
        const std::vector<Reading> after = ReadHeard(output, 2500ms);
        run.readings.insert(run.readings.end(), after.begin(), after.end());
        output.Close();
        recorder.Stop();
        const GraphCycles cycles = graph.Stop();
        run.graphCycles = cycles.cycles;
        run.graphMissed = cycles.MostMissedByOthers(recorder.StreamIndex());
        run.log = log.Text();
        run.stops = Stops(recorder.Pcm());
        std::printf("%s: %d stops after a %lld ms stall; the graph missed %lld periods of the stream in %lld cycles\n",
                    server_.Name(), run.stops, static_cast<long long>(stall.count()),
                    static_cast<long long>(run.graphMissed), static_cast<long long>(run.graphCycles));
        ASSERT_FALSE(fill.stallNext) << "the output asked for no sound after the stall was set";
        for (size_t i = 1; i < run.readings.size(); ++i)
            ASSERT_GE(run.readings[i].heard, run.readings[i - 1].heard) << "reading " << i << " went backwards";
    }
};

TEST_P(StallTest, AStalledClientPlaysOnWithoutAGapAndItsClockNeverGoesBack)
{
    MonitorRecorder recorder;
    Stalled run;
    ASSERT_NO_FATAL_FAILURE(Play(kStall, recorder, run));
    EXPECT_LE(run.stops, run.graphMissed) << "the sound stopped where the graph played every period of the stream";
    EXPECT_EQ(Count(run.log, PulseOutput::kRanDryNotice), 0) << "the server says the stream ran dry:\n" << run.log;
    const double settledMs = run.stalledMs + std::chrono::duration<double, std::milli>(kStall).count() + kSettleMs;
    ExpectHeardFollowsMonitor(HeardErrors(run.readings, recorder, settledMs), "after the stall");
}

TEST_P(StallTest, AClientStalledPastItsBufferStopsAndItsLogSaysItRanDry)
{
    MonitorRecorder recorder;
    Stalled run;
    ASSERT_NO_FATAL_FAILURE(Play(kStallPastTheBuffer, recorder, run));
    EXPECT_GE(run.stops, 1) << "the sound never stopped";
    EXPECT_GE(Count(run.log, PulseOutput::kRanDryNotice), 1) << "the log does not say the stream ran dry:\n" << run.log;
    const double settledMs =
        run.stalledMs + std::chrono::duration<double, std::milli>(kStallPastTheBuffer).count() + kSettleMs;
    ExpectHeardFollowsMonitor(HeardErrors(run.readings, recorder, settledMs), "after the stream ran dry");
}

INSTANTIATE_TEST_SUITE_P(Servers, StallTest,
                         ::testing::Values(SoundServerKind::kPulseAudio, SoundServerKind::kPipeWire),
                         [](const auto& info) { return SoundServerName(info.param); });

// PipeWire's PulseAudio layer does not suspend a sink while a stream plays to
// it (nor tell the stream), so this is PulseAudio's alone.
class SuspendTest : public PulseOutputTest {};

TEST_P(SuspendTest, PositionStandsStillWhileTheSinkIsSuspended)
{
    PulseOutput output;
    ASSERT_TRUE(output.Open(kRate, FillWithSampleNumbers, &next_));
    output.Start();
    ReadHeard(output, 1000ms);
    ASSERT_TRUE(SuspendSink(server_.PulseServer(), server_.SinkName(), true, 5s));
    std::this_thread::sleep_for(300ms);
    int64_t before = 0, after = 0, resumed = 0;
    ASSERT_TRUE(output.Heard(AudioClock::now(), &before));
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(output.Heard(AudioClock::now(), &after));
    ASSERT_TRUE(SuspendSink(server_.PulseServer(), server_.SinkName(), false, 5s));
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(output.Heard(AudioClock::now(), &resumed));
    output.Close();
    EXPECT_LE(static_cast<double>(after - before) / kSamplesPerMs, kStillBoundMs);
    EXPECT_GE(after, before);
    EXPECT_GT(static_cast<double>(resumed - after) / kSamplesPerMs, 200) << "the position did not move on";
}

INSTANTIATE_TEST_SUITE_P(PulseAudio, SuspendTest, ::testing::Values(SoundServerKind::kPulseAudio),
                         [](const auto& info) { return SoundServerName(info.param); });

TEST(PulseOutput, OpenFailsCleanlyWhereNoServerAnswers)
{
    setenv("PULSE_SERVER", "unix:/nonexistent/vornak/native", 1);
    std::atomic<int64_t> next{0};
    PulseOutput output;
    EXPECT_FALSE(output.Open(kRate, FillWithSampleNumbers, &next));
    int64_t sample = 0;
    EXPECT_FALSE(output.Heard(AudioClock::now(), &sample));
    EXPECT_EQ(next.load(), 0) << "fill was called without a server";
    unsetenv("PULSE_SERVER");
}

// A server that takes the connection and never answers: Open ends at once
// when it is given up, and after its own wait says the server is silent; the
// probe of SDL's driver choice tells the same, and tells a server that is not
// there (refused at once) from a silent one.
TEST(PulseOutput, ASilentServerIsGivenUpAtOnceAndToldFromAnAbsentOne)
{
    const std::string folder = "/tmp/vornak-silent-" + std::to_string(getpid());
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    {
        SilentSocket silent(folder + "/native");
        ASSERT_TRUE(silent.Listening());
        setenv("PULSE_SERVER", silent.PulseServer().c_str(), 1);
        std::atomic<int64_t> next{0};
        std::atomic<bool> giveUp{false};
        OutputOpening opening;
        opening.giveUp = &giveUp;
        std::thread asker([&] {
            std::this_thread::sleep_for(kGiveUpAfter);
            giveUp = true;
        });
        PulseOutput output;
        const auto opened = AudioClock::now();
        EXPECT_FALSE(output.Open(kRate, FillWithSampleNumbers, &next, opening));
        const double tookMs = std::chrono::duration<double, std::milli>(AudioClock::now() - opened).count();
        asker.join();
        EXPECT_LT(tookMs, kGiveUpLimitMs) << "Open went on waiting after it was given up";
        EXPECT_FALSE(opening.serverSilent) << "given up is not silent";

        OutputOpening waited;
        PulseOutput again;
        EXPECT_FALSE(again.Open(kRate, FillWithSampleNumbers, &next, waited));
        EXPECT_TRUE(waited.serverSilent);
        EXPECT_EQ(next.load(), 0) << "fill was called without a server";
        EXPECT_TRUE(SoundServerSilent(OutputOpening{}));
    }
    setenv("PULSE_SERVER", (std::string("unix:") + folder + "/absent").c_str(), 1);
    EXPECT_FALSE(SoundServerSilent(OutputOpening{}));
    unsetenv("PULSE_SERVER");
    rmdir(folder.c_str());
}

INSTANTIATE_TEST_SUITE_P(Servers, PulseOutputTest,
                         ::testing::Values(SoundServerKind::kPulseAudio, SoundServerKind::kPipeWire),
                         [](const auto& info) { return SoundServerName(info.param); });

}  // namespace
