// The heard position built from what outputs tell, on fake times: the steady
// position that follows an output's estimates, the block clock of an output
// that pulls whole blocks (late callbacks, bursts), a sound server's timing
// reports (stray ones, real stops), and the slewed delay of the moment of
// display.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/audio/clock.h"
#include "platform/audio/music_time.h"
#include "platform/audio/stream_timing.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 1024;
constexpr double kSamplesPerMs = kRate / 1000.0;

AudioClock::time_point AtUs(int64_t us)
{
    return AudioClock::time_point(std::chrono::microseconds(us));
}

AudioClock::time_point AtMs(double ms)
{
    return AtUs(std::llround(ms * 1000));
}

double Ms(int64_t samples)
{
    return static_cast<double>(samples) / kSamplesPerMs;
}

// What reads every millisecond saw: the largest step, and the steps back.
// A position that follows the music moves by a millisecond per millisecond;
// one that bends its pace, by 0 to 1.1 ms (and a sample, the position being
// whole samples).
struct Steps {
    double largestStepMs = 0;
    int backwards = 0;
    int64_t last = 0;
};
constexpr double kLargestStepMs = 1.0 * SteadyPosition::kFastest + 1 / kSamplesPerMs;

template <typename EstimateAt>
Steps ReadEveryMs(SteadyPosition& position, int fromMs, int toMs, EstimateAt estimate, bool running = true,
                  double limit = 1e18)
{
    Steps steps;
    bool first = true;
    for (int ms = fromMs; ms <= toMs; ++ms) {
        const int64_t now = position.Follow(AtMs(ms), estimate(ms), running, limit);
        if (!first) {
            if (now < steps.last)
                ++steps.backwards;
            steps.largestStepMs = std::max(steps.largestStepMs, Ms(now - steps.last));
        }
        first = false;
        steps.last = now;
    }
    return steps;
}

TEST(SteadyPosition, FollowsAnEstimateThatRunsAtTheNominalRate)
{
    SteadyPosition position(kRate);
    const Steps steps = ReadEveryMs(position, 1000, 3000, [](int ms) { return (ms - 1000) * kSamplesPerMs; });
    EXPECT_EQ(steps.backwards, 0);
    EXPECT_NEAR(steps.largestStepMs, 1.0, 0.05);
    EXPECT_NEAR(Ms(steps.last), 2000, 0.05);
}

// An output's estimate moves by itself now and then: a timing update of the
// server, a reconnection, a block clock's median moving. The position bends
// its pace towards the new estimate instead of stepping, never going back,
// and ends up on it.
struct Correction {
    const char* name;
    double errorMs;       // the estimate's change at 1 s
    double settledByMs;   // after the change, within 0.5 ms of the estimate by then
};

class SteadyPositionCorrects : public ::testing::TestWithParam<Correction> {};

TEST_P(SteadyPositionCorrects, WithoutStepsOrGoingBack)
{
    const Correction c = GetParam();
    SteadyPosition position(kRate);
    auto estimate = [&](int ms) { return ms * kSamplesPerMs + (ms >= 1000 ? c.errorMs * kSamplesPerMs : 0); };
    const Steps steps = ReadEveryMs(position, 0, 1000 + static_cast<int>(c.settledByMs), estimate);
    EXPECT_EQ(steps.backwards, 0);
    EXPECT_LE(steps.largestStepMs, kLargestStepMs) << "a step";
    EXPECT_NEAR(Ms(steps.last), Ms(static_cast<int64_t>(estimate(1000 + static_cast<int>(c.settledByMs)))), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Estimates, SteadyPositionCorrects,
                         ::testing::Values(Correction{"Ahead3ms", 3, 600}, Correction{"Ahead20ms", 20, 900},
                                           Correction{"Behind3ms", -3, 600}, Correction{"Behind20ms", -20, 900},
                                           Correction{"Behind200ms", -200, 1500}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SteadyPosition, JumpsOnlyWhenFarBehindTheEstimate)
{
    SteadyPosition position(kRate);
    position.Follow(AtMs(0), 0, true, 1e18);
    const int64_t at = position.Follow(AtMs(10), (10 + 1000) * kSamplesPerMs, true, 1e18);
    EXPECT_NEAR(Ms(at), 1010, 0.05);
}

// The readings stop for a while (the output's thread held up, its stream run
// dry, the sound resumed where it stopped): at the first reading after the
// wait the estimate has moved on by less than the wait. The position goes to
// the estimate, not past it, and follows it from there. Bending its pace over
// the whole wait it would stand still, behind by what the estimate moved, and
// take ten times that to catch up.
struct Wait {
    const char* name;
    int waitMs;
    int movedMs;  // the estimate's move over the wait
};

class SteadyPositionAfterAWait : public ::testing::TestWithParam<Wait> {};

TEST_P(SteadyPositionAfterAWait, GoesAsFarAsTheEstimateAndFollowsIt)
{
    const Wait w = GetParam();
    SteadyPosition position(kRate);
    ReadEveryMs(position, 0, 1000, [](int ms) { return ms * kSamplesPerMs; });
    const int resumedMs = 1000 + w.waitMs;
    auto estimate = [&](int ms) { return (1000 + w.movedMs + (ms - resumedMs)) * kSamplesPerMs; };
    const int64_t first = position.Follow(AtMs(resumedMs), estimate(resumedMs), true, 1e18);
    EXPECT_NEAR(Ms(first), 1000 + w.movedMs, 0.05) << "at the first reading after the wait";
    const Steps steps = ReadEveryMs(position, resumedMs + 1, resumedMs + 500, estimate);
    EXPECT_EQ(steps.backwards, 0);
    EXPECT_LE(steps.largestStepMs, kLargestStepMs) << "a step";
    EXPECT_NEAR(Ms(steps.last), Ms(static_cast<int64_t>(estimate(resumedMs + 500))), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Waits, SteadyPositionAfterAWait,
                         ::testing::Values(Wait{"RanDryForHalfOf500ms", 500, 250},
                                           Wait{"RanDryFor400Of500ms", 500, 100},
                                           Wait{"PlayedThrough500ms", 500, 500},
                                           Wait{"StoodStillFor300ms", 300, 0}, Wait{"AFrameLate", 100, 90}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SteadyPosition, WhileTheSoundStandsStillItDoesNotRunPastIt)
{
    SteadyPosition position(kRate);
    ReadEveryMs(position, 0, 1000, [](int ms) { return ms * kSamplesPerMs; });
    // The sink is suspended at 1 s: the estimate stands at 1000 ms of sound.
    const Steps still = ReadEveryMs(position, 1001, 1500, [](int) { return 1000 * kSamplesPerMs; }, false);
    EXPECT_EQ(still.backwards, 0);
    EXPECT_LE(Ms(still.last), 1000.0 + 1e-3);
    EXPECT_GE(Ms(still.last), 999.0);
}

TEST(SteadyPosition, NeverPassesTheSamplesTheDeviceHolds)
{
    SteadyPosition position(kRate);
    const double handed = 300 * kSamplesPerMs;
    const Steps steps = ReadEveryMs(position, 0, 600, [](int ms) { return ms * kSamplesPerMs; }, true, handed);
    EXPECT_EQ(steps.backwards, 0);
    EXPECT_NEAR(Ms(steps.last), 300, 0.05);
}

TEST(SteadyPosition, AReadingFromBeforeTheLastGivesTheLastPosition)
{
    SteadyPosition position(kRate);
    position.Follow(AtMs(0), 0, true, 1e18);
    const int64_t later = position.Follow(AtMs(100), 100 * kSamplesPerMs, true, 1e18);
    EXPECT_EQ(position.Follow(AtMs(50), 50 * kSamplesPerMs, true, 1e18), later);
}

// A server's report: what its sink has taken of the stream, less what the
// sink holds in front of the speaker, counted from the stream's first output
// sample. Read without the sink's latency the sound would be late by it
// (a Bluetooth headset's 200 ms); the latency is microseconds, not samples.
struct ReportCase {
    const char* name;
    int64_t base;          // samples
    int64_t read;          // samples
    uint64_t sinkLatencyUs;
    int rate;              // Hz
    double sample;
};

class ReportToSample : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportToSample, IsWhatTheSinkTookLessWhatItHolds)
{
    const ReportCase c = GetParam();
    EXPECT_NEAR(ReportedSample(c.base, c.read, c.sinkLatencyUs, c.rate), c.sample, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, ReportToSample,
    ::testing::Values(ReportCase{"AtItsStart", 0, 0, 0, kRate, 0},
                      ReportCase{"NoSinkLatency", 0, 44100, 0, kRate, 44100},
                      ReportCase{"SinkLatency10ms", 0, 44100, 10000, kRate, 44100 - 441},
                      ReportCase{"BluetoothHeadset", 0, 441000, 200000, kRate, 441000 - 8820},
                      ReportCase{"AfterAReconnection", 1323000, 110250, 20000, kRate, 1323000 + 110250 - 882},
                      ReportCase{"NotBeforeTheStreamsFirstSample", 1323000, 100, 20000, kRate, 1323000},
                      ReportCase{"AnotherRate", 480, 4800, 10000, 48000, 480 + 4800 - 480}),
    [](const auto& info) { return std::string(info.param.name); });

// Reports every 25 ms of a stream that plays on time, within a millisecond,
// but one in seven off by 30 ms (the server's graph ran a period late, or a
// reply waited): read every millisecond, the estimate stays within a few ms
// of the truth. Following the latest report, it would jump by 30.
TEST(ReportedPosition, AStrayReportMovesTheEstimateLittle)
{
    for (int seed : {1, 2, 3}) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> jitter(-1, 1);
        ReportedPosition reported(kRate);
        double worstMs = 0;
        for (int ms = 0, reports = 0; ms <= 4000; ++ms) {
            if (ms % 25 == 0) {
                ++reports;
                const double strayMs = reports % 7 == 0 ? (reports % 14 == 0 ? 30 : -30) : jitter(random);
                reported.OnReport(AtMs(ms), (ms + strayMs) * kSamplesPerMs, true);
            }
            double sample = 0;
            ASSERT_TRUE(reported.Estimate(AtMs(ms), true, &sample));
            if (ms >= 25 * static_cast<int>(ReportedPosition::kWindowReports))
                worstMs = std::max(worstMs, std::abs(sample / kSamplesPerMs - ms));
        }
        EXPECT_LT(worstMs, 3.0) << "seed " << seed;
    }
}

// A server that runs in 10 ms periods takes each period's sound at its start
// and reports it taken until the next; asked every 23 ms (so at every phase
// of its period), the estimate stays within 3.5 ms of the sound. A median of
// the reports is half a period, 5 ms, ahead.
TEST(ReportedPosition, AServerThatCountsWholePeriodsIsNotFollowedAhead)
{
    constexpr int kPeriodMs = 10;
    ReportedPosition reported(kRate);
    double worstMs = 0;
    for (int ms = 0, nextReportMs = 0; ms <= 3000; ++ms) {
        if (ms == nextReportMs) {
            const int takenMs = (ms / kPeriodMs + 1) * kPeriodMs;
            reported.OnReport(AtMs(ms), takenMs * kSamplesPerMs, true);
            nextReportMs += 23;
        }
        double sample = 0;
        ASSERT_TRUE(reported.Estimate(AtMs(ms), true, &sample));
        if (ms >= 23 * static_cast<int>(ReportedPosition::kWindowReports))
            worstMs = std::max(worstMs, std::abs(sample / kSamplesPerMs - ms));
    }
    EXPECT_LT(worstMs, 3.5);
}

// The sound stops for 70 ms (the server's graph missed its periods) and plays
// on from where it stopped: the estimate follows within a few reports.
TEST(ReportedPosition, FollowsTheSoundWhenItReallyFallsBehind)
{
    constexpr double kStopMs = 70;
    ReportedPosition reported(kRate);
    auto truthMs = [&](int ms) { return ms < 1000 ? ms : std::max(1000.0, ms - kStopMs); };
    for (int ms = 0; ms <= 1400; ms += 25)
        reported.OnReport(AtMs(ms), truthMs(ms) * kSamplesPerMs, true);
    double sample = 0;
    ASSERT_TRUE(reported.Estimate(AtMs(1400), true, &sample));
    EXPECT_NEAR(sample / kSamplesPerMs, truthMs(1400), 1.0);
}

// Corked, suspended or run dry: the report's sample holds, read as long after
// it as it may be, and reports of the sound playing again start afresh.
TEST(ReportedPosition, StandsStillWhileTheServerSaysTheSoundDoes)
{
    ReportedPosition reported(kRate);
    for (int ms = 0; ms <= 500; ms += 25)
        reported.OnReport(AtMs(ms), ms * kSamplesPerMs, true);
    reported.OnReport(AtMs(525), 520 * kSamplesPerMs, false);
    double sample = 0;
    ASSERT_TRUE(reported.Estimate(AtMs(2000), true, &sample));
    EXPECT_DOUBLE_EQ(sample, 520 * kSamplesPerMs);
    reported.OnReport(AtMs(3000), 520 * kSamplesPerMs, true);
    ASSERT_TRUE(reported.Estimate(AtMs(3100), true, &sample));
    EXPECT_NEAR(sample / kSamplesPerMs, 620, 1e-6) << "an origin from before the stop was kept";
}

// Between reports, an output that knows its sound stopped (corked) does not
// run the estimate on.
TEST(ReportedPosition, AnOutputThatKnowsItsSoundStoppedHoldsTheLastReport)
{
    ReportedPosition reported(kRate);
    reported.OnReport(AtMs(100), 100 * kSamplesPerMs, true);
    double sample = 0;
    ASSERT_TRUE(reported.Estimate(AtMs(120), false, &sample));
    EXPECT_DOUBLE_EQ(sample, 100 * kSamplesPerMs);
}

TEST(ReportedPosition, NothingIsKnownBeforeTheFirstReportOrAfterANewStream)
{
    ReportedPosition reported(kRate);
    double sample = 0;
    EXPECT_FALSE(reported.Estimate(AtMs(5), true, &sample));
    reported.OnReport(AtMs(10), 441, true);
    EXPECT_TRUE(reported.Estimate(AtMs(15), true, &sample));
    reported.Forget();
    EXPECT_FALSE(reported.Estimate(AtMs(20), true, &sample));
}

// Where a new stream starts after the server came back: where the position
// running on without it will be when the stream's first sample is heard,
// the sink's latency after its first block is written. The buffer's depth does
// not enter: the first block fills the prebuffer, so the sound starts at once
// (starting a buffer's depth ahead puts the sound that far ahead of the show,
// and the position then bends for ten times as long to reach it).
struct ResumeCase {
    const char* name;
    double away;           // samples, when the first block is written
    uint64_t sinkLatencyUs;
    int64_t start;         // samples
};

class ResumedStream : public ::testing::TestWithParam<ResumeCase> {};

TEST_P(ResumedStream, StartsWhereThePositionIsWhenItIsHeard)
{
    const ResumeCase c = GetParam();
    EXPECT_EQ(ResumedStreamStart(c.away, c.sinkLatencyUs, kRate), c.start);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, ResumedStream,
    ::testing::Values(ResumeCase{"NoSinkLatency", 441000, 0, 441000},
                      ResumeCase{"SinkLatency10ms", 441000, 10000, 441441},
                      ResumeCase{"SinkLatency2s", 441000, 2000000, 441000 + 88200},
                      ResumeCase{"RoundsToTheNearestSample", 1000.4, 0, 1000},
                      ResumeCase{"RoundsUp", 1000.6, 0, 1001},
                      ResumeCase{"AtTheStart", 0, 5000, 221}),
    [](const auto& info) { return std::string(info.param.name); });

// The block clock on a device that pulls 1024-sample blocks on time, then
// once late: the old clock stood at the start of the block it had just been
// given (the samples handed before the pull) until the late pull came.
TEST(BlockClock, ALateCallbackDoesNotStopTheClockWhileTheDeviceStillPlays)
{
    BlockClock clock(kRate);
    const double blockMs = kBlock / kSamplesPerMs;
    int64_t handed = 0;
    int pulls = 0;
    for (; pulls < 50; ++pulls, handed += kBlock)
        clock.OnPull(handed, kBlock, AtMs(pulls * blockMs));
    const double lastPullMs = (pulls - 1) * blockMs;
    const int64_t handedBeforeLast = handed - kBlock;
    // No pull for 120 ms: the device plays what it holds, up to every sample handed.
    int64_t previous = -1;
    int64_t at40 = 0;
    for (int ms = 1; ms <= 120; ++ms) {
        int64_t sample = 0;
        ASSERT_TRUE(clock.Heard(AtMs(lastPullMs + ms), &sample));
        ASSERT_GE(sample, previous) << "back at " << ms << " ms";
        EXPECT_LE(sample, handed) << "past the samples handed at " << ms << " ms";
        if (ms == 40)
            at40 = sample;
        previous = sample;
    }
    EXPECT_GT(at40, handedBeforeLast + kBlock / 2) << "the clock stood at the start of the last block";
    EXPECT_EQ(previous, handed) << "with nothing more handed, the clock waits at the end of what was";
    // The late pull, then on time again: the clock runs on from there.
    for (int k = 0; k < 5; ++k, handed += kBlock)
        clock.OnPull(handed, kBlock, AtMs(lastPullMs + 120 + k * blockMs));
    int64_t resumed = 0;
    ASSERT_TRUE(clock.Heard(AtMs(lastPullMs + 120 + 5 * blockMs), &resumed));
    EXPECT_GT(resumed, previous);
}

// Pulls that come late and then in bursts (a loaded machine), read every
// millisecond: the position never goes back and never steps.
TEST(BlockClock, JitteryPullsNeitherSendItBackNorMakeItStep)
{
    for (int seed : {1, 2, 3}) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> lateness(0, 1);
        BlockClock clock(kRate);
        const double blockMs = kBlock / kSamplesPerMs;
        double nextPullMs = 0;
        int64_t handed = 0;
        Steps steps;
        bool first = true;
        for (int ms = 0; ms < 5000; ++ms) {
            while (nextPullMs <= ms) {
                clock.OnPull(handed, kBlock, AtMs(nextPullMs));
                handed += kBlock;
                // Mostly on time; one pull in ten up to 40 ms late, the next ones catching up.
                const double late = lateness(random) < 0.1 ? 40 * lateness(random) : 0;
                nextPullMs = std::max(nextPullMs + 1, (handed / kBlock) * blockMs + late);
            }
            int64_t sample = 0;
            if (!clock.Heard(AtMs(ms), &sample))
                continue;
            if (!first) {
                if (sample < steps.last)
                    ++steps.backwards;
                steps.largestStepMs = std::max(steps.largestStepMs, Ms(sample - steps.last));
            }
            first = false;
            steps.last = sample;
        }
        EXPECT_EQ(steps.backwards, 0) << "seed " << seed;
        EXPECT_LE(steps.largestStepMs, kLargestStepMs) << "seed " << seed;
        EXPECT_NEAR(Ms(steps.last), 5000 - blockMs, 3 * blockMs) << "seed " << seed << ": the clock lost its way";
    }
}

TEST(BlockClock, NothingIsKnownBeforeTheFirstPull)
{
    BlockClock clock(kRate);
    int64_t sample = 0;
    EXPECT_FALSE(clock.Heard(AtMs(5), &sample));
}

TEST(PictureDelay, TheFirstValueHoldsAtOnceLaterOnesAreReachedGradually)
{
    PictureDelay delay;
    EXPECT_EQ(delay.At(AtMs(0)), 0.0) << "nothing set: no delay";
    delay.Set(0.5, AtMs(0));
    EXPECT_DOUBLE_EQ(delay.At(AtMs(0)), 0.5);
    delay.Set(0.4, AtMs(0));
    EXPECT_NEAR(delay.At(AtMs(100)), 0.5 - 0.1 * PictureDelay::kSlewRate, 1e-9);
    EXPECT_NEAR(delay.At(AtMs(3000)), 0.4, 1e-9) << "reached, and held";
    delay.Set(0.45, AtMs(3000));
    EXPECT_NEAR(delay.At(AtMs(3500)), 0.4 + 0.5 * PictureDelay::kSlewRate, 1e-9);
    delay.Reset();
    EXPECT_EQ(delay.At(AtMs(4000)), 0.0);
}

// The sample a picture stands for: the heard sample moved by the display's
// delay less the viewer's offset.
struct PictureCase {
    double delayMs;
    double offsetMs;
    int64_t heard;      // samples
    int64_t expected;   // samples
};

class PictureSampleTiming : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PictureSampleTiming, IsTheHeardSampleMovedByTheDelayLessTheOffset)
{
    const PictureCase c = GetParam();
    PictureSample picture(kRate);
    picture.SetTiming(c.delayMs / 1000, c.offsetMs / 1000, AtMs(0));
    EXPECT_EQ(picture.For(c.heard, AtMs(0)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Timings, PictureSampleTiming,
    ::testing::Values(PictureCase{0, 0, 44100, 44100},
                      PictureCase{25, 0, 44100, 44100 + 1103},     // seen 25 ms after the read
                      PictureCase{25, 40, 44100, 44100 - 662},     // an offset larger than the delay
                      PictureCase{0, -100, 44100, 44100 + 4410},   // a negative offset draws for later
                      PictureCase{25, 25, 44100, 44100}));

TEST(PictureSample, NeverGoesBackUnlessTheHeardSampleDoes)
{
    PictureSample picture(kRate);
    picture.SetTiming(0.5, 0, AtMs(0));
    const int64_t first = picture.For(kRate, AtMs(0));
    EXPECT_EQ(first, kRate + kRate / 2);
    picture.SetTiming(0.0, 0, AtMs(0));
    EXPECT_EQ(picture.For(kRate, AtMs(2000)), first) << "a shrinking delay while the sound stands still";
    EXPECT_EQ(picture.For(kRate / 10, AtMs(2000)), kRate / 10 + std::llround(0.4 * kRate))
        << "the heard sample went back (a manual clock set earlier): so does the picture";
    picture.Reset();
    EXPECT_EQ(picture.For(kRate / 10, AtMs(3000)), kRate / 10) << "forgotten: no delay";
}

}  // namespace
