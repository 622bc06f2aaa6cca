// When a picture will be seen, from the frame's own flips (fake times), and
// the positions the application reads during a pass: those of the moment of
// display, moved by the options' offset.
#include <gtest/gtest.h>

#include <vector>

#include "frame/frame.h"
#include "frame/display_timing.h"
#include "media/resources.h"
#include "platform/audio/bass.h"
#include "platform/audio/manual_clock.h"
#include "support/test_support.h"

namespace {

DisplayClock::time_point AtMs(double ms)
{
    return DisplayClock::time_point(std::chrono::microseconds(static_cast<int64_t>(ms * 1000)));
}

constexpr double kMs = 1e-3;  // seconds

// A paced display: a flip every `periodMs`; each frame reads its position
// `readAfterFlipMs` after the previous flip returned, calls its flip
// `drawMs` later, and the flip returns on the next period. Where
// `shownAfterCallMs` is not negative the display reports the picture shown
// that long after the flip's call.
struct PacedDisplay {
    double periodMs;
    double readAfterFlipMs;
    double drawMs;
    double shownAfterCallMs;
};

void Flips(DisplayTiming& timing, const PacedDisplay& d, int frames, double startMs = 1000)
{
    for (int k = 0; k < frames; ++k) {
        const double flipMs = startMs + k * d.periodMs;
        const double readMs = flipMs - d.periodMs + d.readAfterFlipMs;
        const double calledMs = readMs + d.drawMs;
        timing.OnFlip(AtMs(readMs), AtMs(calledMs), AtMs(flipMs));
        if (d.shownAfterCallMs >= 0)
            timing.OnShown(AtMs(calledMs + d.shownAfterCallMs));
    }
}

TEST(DisplayTiming, BeforeAnyFlipAFrameOfSixtyHertzIsAssumed)
{
    DisplayTiming timing;
    EXPECT_DOUBLE_EQ(timing.Period(), DisplayTiming::kAssumedPeriod);
    EXPECT_DOUBLE_EQ(timing.Delay(), 1.5 * DisplayTiming::kAssumedPeriod);
}

// The period is measured, whatever the display's rate; without reports of
// the display, the picture is taken to be seen when its flip returns.
struct Paced {
    const char* name;
    PacedDisplay display;
    double toScreenMs;
};

class DisplayTimingOnAPacedDisplay : public ::testing::TestWithParam<Paced> {};

TEST_P(DisplayTimingOnAPacedDisplay, IsTheMiddleOfThePeriodThePictureIsOnScreen)
{
    const Paced p = GetParam();
    DisplayTiming timing;
    Flips(timing, p.display, 200);
    EXPECT_NEAR(timing.Period(), p.display.periodMs * kMs, 1e-6);
    EXPECT_NEAR(timing.ToScreen(), p.toScreenMs * kMs, 1e-6);
    EXPECT_NEAR(timing.Delay(), (p.toScreenMs + p.display.periodMs / 2) * kMs, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Displays, DisplayTimingOnAPacedDisplay,
    ::testing::Values(
        // The flip waits for the display: the picture is seen when it returns.
        Paced{"SixtyHertzFlipReturns", {1000.0 / 60, 0.5, 2, -1}, 1000.0 / 60 - 0.5},
        Paced{"FiftyHertzFlipReturns", {20, 0.5, 2, -1}, 19.5},
        Paced{"HundredFortyFourHertzFlipReturns", {1000.0 / 144, 0.2, 1, -1}, 1000.0 / 144 - 0.2},
        // The display reports the picture shown 6.5 ms after the flip's call,
        // long before the flip returns.
        Paced{"SixtyHertzDisplayReports", {1000.0 / 60, 0.5, 2, 6.5}, 8.5},
        Paced{"SeventyFiveHertzDisplayReports", {1000.0 / 75, 0.3, 3, 4}, 7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DisplayTiming, APauseIsNotAPeriodAndAFewSlowFramesDoNotMoveTheMedian)
{
    DisplayTiming timing;
    const PacedDisplay sixty{1000.0 / 60, 0.5, 2, 6.5};
    Flips(timing, sixty, 100, 1000);
    Flips(timing, sixty, 100, 3000);               // two seconds away: a pause
    Flips(timing, {50, 0.5, 30, 35}, 5, 5000);     // five slow frames
    EXPECT_NEAR(timing.Period(), sixty.periodMs * kMs, 1e-6);
    EXPECT_NEAR(timing.ToScreen(), 8.5 * kMs, 1e-6);
}

// Reports that belong to no frame's flip: a second one for the same picture,
// one long after its flip. Neither is taken as a frame's time to the screen.
TEST(DisplayTiming, AReportCountsOnlyForTheLastFlipBeforeIt)
{
    DisplayTiming timing;
    const PacedDisplay sixty{1000.0 / 60, 0.5, 2, 6.5};
    Flips(timing, sixty, 50);
    const double lastCallMs = 1000 + 49 * sixty.periodMs - sixty.periodMs + 0.5 + 2;
    for (int i = 0; i < 40; ++i)
        timing.OnShown(AtMs(lastCallMs + 7 + i * 0.1));  // the same picture again
    EXPECT_NEAR(timing.ToScreen(), 8.5 * kMs, 1e-6);
    DisplayTiming late;
    Flips(late, {1000.0 / 60, 0.5, 2, 200}, 50);          // no picture of these reached the display in time
    EXPECT_NEAR(late.ToScreen(), (1000.0 / 60 - 0.5) * kMs, 1e-6) << "the flips' returns stand in";
}

// The display's reports take over from the flips' returns once there are
// ten of them: at that count, not one before.
constexpr size_t kReportsNeeded = 10;
struct ReportCount {
    const char* name;
    size_t reports;
    double toScreenMs;
};

class DisplayTimingSwitchesToReports : public ::testing::TestWithParam<ReportCount> {};

TEST_P(DisplayTimingSwitchesToReports, AtTheCountItNeeds)
{
    const ReportCount c = GetParam();
    const PacedDisplay reported{1000.0 / 60, 0.5, 2, 6.5};  // seen 8.5 ms after the read, returned at 16.2 ms
    DisplayTiming timing;
    Flips(timing, {reported.periodMs, reported.readAfterFlipMs, reported.drawMs, -1}, 50);
    Flips(timing, reported, static_cast<int>(c.reports), 1000 + 50 * reported.periodMs);
    EXPECT_NEAR(timing.ToScreen(), c.toScreenMs * kMs, 1e-6) << c.reports << " reports";
}

constexpr double kFlipReturnMs = 1000.0 / 60 - 0.5;
INSTANTIATE_TEST_SUITE_P(
    Reports, DisplayTimingSwitchesToReports,
    ::testing::Values(ReportCount{"None", 0, kFlipReturnMs},
                      ReportCount{"OneFewerThanNeeded", kReportsNeeded - 1, kFlipReturnMs},
                      ReportCount{"AsManyAsNeeded", kReportsNeeded, 8.5},
                      ReportCount{"OneMore", kReportsNeeded + 1, 8.5}),
    [](const auto& info) { return std::string(info.param.name); });

// The times are the medians of the last 120 frames (two seconds at 60 Hz):
// a window of 60 slow frames then 60 quick ones is half slow, and its median
// (the upper middle) the slow time; a window one shorter or longer would
// hold more quick frames than slow and have the quick one.
TEST(DisplayTiming, TheMedianIsOverTheLastWindowOfFrames)
{
    constexpr size_t kWindow = 120;
    constexpr size_t kHalf = kWindow / 2;
    constexpr double kPeriodMs = 1000.0 / 60;
    constexpr double kQuickMs = 5;   // read to the flip's return
    constexpr double kSlowMs = 12;
    DisplayTiming timing;
    double flipMs = 1000;
    auto flip = [&](double toReturnMs) {
        timing.OnFlip(AtMs(flipMs - toReturnMs), AtMs(flipMs - toReturnMs + 1), AtMs(flipMs));
        flipMs += kPeriodMs;
    };
    for (size_t k = 0; k < 2 * kWindow; ++k)
        flip(kQuickMs);
    for (size_t k = 0; k < kHalf; ++k)
        flip(kSlowMs);
    for (size_t k = 0; k < kHalf; ++k)
        flip(kQuickMs);
    EXPECT_NEAR(timing.ToScreen(), kSlowMs * kMs, 1e-6);
    flip(kQuickMs);
    EXPECT_NEAR(timing.ToScreen(), kQuickMs * kMs, 1e-6) << "the oldest slow frame left the window";
}

// A report further after its flip's call than three periods is not that
// picture's: the flips' returns stand in for such reports.
constexpr double kLatestReportPeriods = 3;
struct ReportDelay {
    const char* name;
    double periods;  // from the flip's call to the report
    bool taken;
};

class DisplayTimingTakesAReport : public ::testing::TestWithParam<ReportDelay> {};

TEST_P(DisplayTimingTakesAReport, OnlyWithinItsLatest)
{
    const ReportDelay c = GetParam();
    // A display of 60 ms periods. Each reported frame is read 2 ms before its
    // flip's call and returns 30 ms after the read; its report comes alone,
    // before the next frames, which come on the period again.
    constexpr double kPeriodMs = 60;
    constexpr double kToReturnMs = 30;
    constexpr int kFramesBetween = 4;
    const double shownMs = c.periods * kPeriodMs;
    DisplayTiming timing;
    Flips(timing, {kPeriodMs, kPeriodMs - kToReturnMs, 2, -1}, 20);
    double readMs = 10000;
    auto flip = [&] { timing.OnFlip(AtMs(readMs), AtMs(readMs + 2), AtMs(readMs + kToReturnMs)); };
    for (size_t k = 0; k < 2 * kReportsNeeded; ++k) {
        flip();
        timing.OnShown(AtMs(readMs + 2 + shownMs));
        readMs += 2 + shownMs + 1;
        for (int between = 0; between < kFramesBetween; ++between, readMs += kPeriodMs)
            flip();
    }
    ASSERT_NEAR(timing.Period(), kPeriodMs * kMs, 1e-6);
    EXPECT_NEAR(timing.ToScreen(), (c.taken ? shownMs + 2 : kToReturnMs) * kMs, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Delays, DisplayTimingTakesAReport,
                         ::testing::Values(ReportDelay{"WellWithin", 1.5, true},
                                           ReportDelay{"JustWithin", kLatestReportPeriods - 0.1, true},
                                           ReportDelay{"JustBeyond", kLatestReportPeriods + 0.1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A compositor shows a picture a period or two after it arrived, and says so
// later still, after more flips: the report counts for the flip its picture
// arrived after, with the time the picture was seen; where the display knows
// the compositor shows it some periods later than it can tell, those count.
TEST(DisplayTiming, ACompositorsLateReportCountsForTheFlipItsPictureArrivedAfter)
{
    constexpr double kPeriodMs = 1000.0 / 60, kDrawMs = 2, kArrivalMs = 1, kSeenMs = 30;
    constexpr int kReportedFlipsLater = 2;
    struct Case {
        const char* what;
        double seenAfterArrivalMs;
        double periodsLater;
        double toScreenMs;
    };
    const Case cases[] = {
        {"seen when it arrived", 0, 0, kDrawMs + kArrivalMs},
        {"seen two periods later", kSeenMs, 0, kDrawMs + kArrivalMs + kSeenMs},
        {"known to be seen 1.5 periods later", 0, 1.5, kDrawMs + kArrivalMs + 1.5 * kPeriodMs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DisplayTiming timing;
        std::vector<double> arrivals;
        for (int k = 0; k < 100; ++k) {
            const double readMs = 1000 + k * kPeriodMs;
            timing.OnFlip(AtMs(readMs), AtMs(readMs + kDrawMs), AtMs(readMs + kPeriodMs - 0.5));
            arrivals.push_back(readMs + kDrawMs + kArrivalMs);
            if (k >= kReportedFlipsLater) {
                const double arrived = arrivals[k - kReportedFlipsLater];
                timing.OnShown(AtMs(arrived), AtMs(arrived + c.seenAfterArrivalMs), c.periodsLater);
            }
        }
        EXPECT_NEAR(timing.ToScreen(), c.toScreenMs * kMs, 1e-6);
    }
}

// The frame's wiring on the manual clock (the heard position is the one
// set): the position the application reads in Update is the heard one plus
// the time to the screen, moved by the options' offset (a positive offset
// shows the picture later, so it stands for an earlier moment of the sound).
class ReadsPosition : public App {
public:
    HSTREAM stream = 0;
    std::vector<double> read;  // seconds

    bool Attach(SDL_Surface*) override { return true; }
    bool Init() override
    {
        FrameSetActive(true);
        stream = PlayMusicResource("IDR_MUSIC", false);
        return stream != 0;
    }
    void Cleanup() override {}
    bool Update(Uint32, const Uint8*) override
    {
        read.push_back(BASS_ChannelBytes2Seconds(stream, BASS_ChannelGetPosition(stream)));
        return read.size() < 5;
    }
    bool Draw(SDL_Surface*) override { return true; }
};

class FrameReadsTheMomentOfDisplay : public ::testing::TestWithParam<int> {};

TEST_P(FrameReadsTheMomentOfDisplay, MovedByTheOffset)
{
    const int offsetMs = GetParam();
    constexpr double kHeard = 100.0;     // seconds
    constexpr double kLongestDelay = 0.1;  // seconds: the dummy display's flips return at once
    AudioUseManualClock(true);
    FrameOptions options;
    options.fullscreen = false;
    options.avOffsetMs = offsetMs;
    FrameStartUp(options);
    AudioSetManualPosition(kHeard);
    ReadsPosition app;
    App* sequence[] = {&app, nullptr};
    FrameRunSequence(sequence);
    BASS_Free();
    AudioUseManualClock(false);
    SDL_Quit();
    ASSERT_EQ(app.read.size(), 5u);
    for (double seconds : app.read) {
        EXPECT_GT(seconds, kHeard - offsetMs / 1000.0) << "not ahead of what is heard";
        EXPECT_LT(seconds, kHeard - offsetMs / 1000.0 + kLongestDelay);
    }
}

INSTANTIATE_TEST_SUITE_P(OffsetsMs, FrameReadsTheMomentOfDisplay, ::testing::Values(0, 250, -1200));

}  // namespace
