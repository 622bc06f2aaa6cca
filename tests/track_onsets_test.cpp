// The embedded track plays what the pictures show: an audible onset within
// 10 ms of every event of the show's timeline, the very tables the scenes draw
// from (every hit of the drum kit, every key of the piano, every beat of the
// opening and every move of the cheese, the mice and the eyes); and while the
// mouse head follows the right channel's level, that level swells and drops on
// every pulse. Only the stretches around the events are decoded.
// Needs Linux: the committed resource files themselves, the same bytes on every platform.
#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "media/resources.h"
#include "platform/audio/bass.h"
#include "platform/resource_store.h"
#include "show/schedule.h"
#include "show/timeline.h"
#include "support/test_support.h"

namespace {

constexpr int kRate = 44100;                 // frames per second
constexpr double kTolerance = 0.010;         // seconds either side of a listed time
constexpr double kOnsetWindow = 0.005;       // seconds of sound after a candidate onset
constexpr int kHistoryWindows = 4;           // windows of the same length before it
constexpr double kOnsetRise = 3.0;           // energy after / mean energy before
constexpr double kPreEmphasis = 0.95;        // first-difference filter for attacks of high sounds
constexpr double kSearchStep = 0.001;        // seconds between candidate onsets

// Mono samples (left + right) of a stretch of a track, from `start` seconds.
struct Stretch {
    double start = 0;
    std::vector<double> mono;
};

// Prefix sums of the squared samples, so the energy of any window is one subtraction.
std::vector<double> EnergyPrefix(const std::vector<double>& samples)
{
    std::vector<double> prefix(samples.size() + 1, 0.0);
    for (size_t i = 0; i < samples.size(); ++i)
        prefix[i + 1] = prefix[i] + samples[i] * samples[i];
    return prefix;
}

std::vector<double> PreEmphasised(const std::vector<double>& samples)
{
    std::vector<double> out(samples.size(), 0.0);
    for (size_t i = 1; i < samples.size(); ++i)
        out[i] = samples[i] - kPreEmphasis * samples[i - 1];
    return out;
}

// The largest rise of energy at a frame within kTolerance of `seconds`: the
// energy of the next kOnsetWindow over the mean of the kHistoryWindows before.
// Measured on the mono sum and on its first difference, which brings out the
// attack of a high note or a cymbal over sustained low sound.
double OnsetStrength(const Stretch& stretch, double seconds)
{
    const int window = static_cast<int>(std::lround(kOnsetWindow * kRate));
    double strongest = 0;
    for (const std::vector<double>& signal : {stretch.mono, PreEmphasised(stretch.mono)}) {
        std::vector<double> prefix = EnergyPrefix(signal);
        for (double d = -kTolerance; d <= kTolerance + 1e-9; d += kSearchStep) {
            long at = std::lround((seconds + d - stretch.start) * kRate);
            if (at - kHistoryWindows * window < 0 || at + window >= static_cast<long>(signal.size()))
                continue;
            double after = prefix[at + window] - prefix[at];
            double before = (prefix[at] - prefix[at - kHistoryWindows * window]) / kHistoryWindows;
            strongest = std::max(strongest, after / (before + 1e-12));
        }
    }
    return strongest;
}

bool HasOnsetNear(const Stretch& stretch, double seconds)
{
    return OnsetStrength(stretch, seconds) >= kOnsetRise;
}

// The embedded track, decoded where asked.
class EmbeddedTrack {
public:
    EmbeddedTrack()
    {
        HRSRC entry = FindResourceA(nullptr, "IDR_MUSIC", RT_RCDATA);
        if (entry == nullptr)
            return;
        file_ = fmemopen(const_cast<void*>(LoadResource(nullptr, entry)), SizeofResource(nullptr, entry), "rb");
        open_ = file_ != nullptr && ov_open_callbacks(file_, &vorbis_, nullptr, 0, OV_CALLBACKS_DEFAULT) == 0;
    }
    ~EmbeddedTrack()
    {
        if (open_)
            ov_clear(&vorbis_);  // closes the file too
        else if (file_ != nullptr)
            fclose(file_);
    }
    bool Open() const { return open_; }

    // Seconds [from, to) of the track as mono samples.
    Stretch Decode(double from, double to)
    {
        Stretch stretch;
        stretch.start = from;
        if (!open_ || ov_pcm_seek(&vorbis_, std::llround(from * kRate)) != 0)
            return stretch;
        const long wanted = std::lround((to - from) * kRate);
        while (static_cast<long>(stretch.mono.size()) < wanted) {
            float** pcm = nullptr;
            int section = 0;
            long got = ov_read_float(&vorbis_, &pcm, static_cast<int>(wanted - stretch.mono.size()), &section);
            if (got == OV_HOLE)
                continue;
            if (got <= 0)
                break;
            for (long i = 0; i < got; ++i)
                stretch.mono.push_back(static_cast<double>(pcm[0][i]) + pcm[1][i]);
        }
        return stretch;
    }

private:
    FILE* file_ = nullptr;
    OggVorbis_File vorbis_{};
    bool open_ = false;
};

// Decodes enough around `seconds` for every candidate onset and its history.
Stretch AroundEvent(EmbeddedTrack& track, double seconds)
{
    return track.Decode(seconds - 0.06, seconds + 0.03);
}

struct TrackEvent {
    const char* what;
    double seconds;  // music time
};

// Every event of the show's timeline, at its music time.
std::vector<TrackEvent> EventTable()
{
    std::vector<TrackEvent> events;
    for (float beat : BeatTimes)
        events.push_back({"OpeningBeat", SceneStartSeconds(kOpeningScene) + beat});
    const double eyes = SceneStartSeconds(kEyesScene);
    events.push_back({"CheeseFadesIn", eyes + kCheeseFadesIn.start});
    events.push_back({"MouseLeapsRight", eyes + kMouseLeapsRight.start});
    events.push_back({"CheeseFadesOut", eyes + kCheeseFadesOut.start});
    events.push_back({"EyesSwing", eyes + kPupilsSwing.start});
    events.push_back({"CheeseFadesInAgain", eyes + kCheeseFadesInAgain.start});
    events.push_back({"MouseLeapsLeft", eyes + kMouseLeapsLeft.start});
    const struct {
        const char* what;
        std::span<const TimeWindow> hits;
    } kit[] = {{"Cymbal", CymbalHits}, {"SmallDrum", SmallDrumHits}, {"MiddleDrum", MiddleDrumHits},
               {"LargeDrum", LargeDrumHits}};
    for (const auto& instrument : kit) {
        for (const TimeWindow& hit : instrument.hits)
            events.push_back({instrument.what, SceneStartSeconds(kDrumsScene) + hit.start});
    }
    for (const MelodyStep& step : Melody)
        events.push_back({"PianoKey", SceneStartSeconds(kPianoScene) + step.start});
    return events;
}

std::string EventName(const TrackEvent& e)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s_at_%.0fcs", e.what, e.seconds * 100);
    return name;
}

void PrintTo(const TrackEvent& e, std::ostream* out)
{
    *out << e.what << " at " << e.seconds << " s";
}

class TrackEventTest : public ::testing::TestWithParam<TrackEvent> {};

TEST_P(TrackEventTest, TrackHasAnOnsetWithin10Ms)
{
    EmbeddedTrack track;
    ASSERT_TRUE(track.Open());
    const TrackEvent& e = GetParam();
    Stretch stretch = AroundEvent(track, e.seconds);
    EXPECT_GE(OnsetStrength(stretch, e.seconds), kOnsetRise)
        << e.what << " at " << e.seconds << " s is not heard within 10 ms";
}

INSTANTIATE_TEST_SUITE_P(Track, TrackEventTest, ::testing::ValuesIn(EventTable()),
                         [](const ::testing::TestParamInfo<TrackEvent>& info) { return EventName(info.param); });

// The detector finds onsets at the listed times, not just anywhere: a quarter
// of a pulse after each event it finds one only now and then.
TEST(TrackEvents, OnsetsAreRareBetweenTheListedTimes)
{
    constexpr double kOffset = 0.08;  // seconds: well clear of the 10 ms tolerance
    EmbeddedTrack track;
    ASSERT_TRUE(track.Open());
    std::vector<TrackEvent> events = EventTable();
    int found = 0;
    for (const TrackEvent& e : events)
        found += HasOnsetNear(AroundEvent(track, e.seconds + kOffset), e.seconds + kOffset) ? 1 : 0;
    EXPECT_LT(found, static_cast<int>(events.size()) / 5) << "onsets found 80 ms after " << found << " of "
                                                         << events.size() << " events";
}

// A tone whose amplitude is given per second of a 0.2 s stretch starting at 10 s.
Stretch ToneStretch(double (*amplitude)(double))
{
    Stretch stretch;
    stretch.start = 10.0;
    for (int i = 0; i < kRate / 5; ++i) {
        double t = static_cast<double>(i) / kRate;
        stretch.mono.push_back(amplitude(t) * std::sin(2 * M_PI * 220 * t));
    }
    return stretch;
}

TEST(OnsetDetector, FindsAStrikeAndNothingInASteadyOrSwellingTone)
{
    Stretch struck = ToneStretch([](double t) { return t < 0.1 ? 0.05 : 0.5 * std::exp(-(t - 0.1) * 8); });
    EXPECT_TRUE(HasOnsetNear(struck, 10.1));
    EXPECT_TRUE(HasOnsetNear(struck, 10.108)) << "the strike lies within the tolerance";
    EXPECT_FALSE(HasOnsetNear(struck, 10.07)) << "30 ms before the strike";
    EXPECT_FALSE(HasOnsetNear(struck, 10.14)) << "in the decay after the strike";
    Stretch steady = ToneStretch([](double) { return 0.4; });
    EXPECT_FALSE(HasOnsetNear(steady, 10.1));
    Stretch swelling = ToneStretch([](double t) { return 0.02 + 2 * t; });
    EXPECT_FALSE(HasOnsetNear(swelling, 10.1)) << "a swell over 0.2 s is no onset";
}

// While scene 1 plays (31-41 s) the head's opacity follows the right channel's
// peak level as the audio library reports it: within every pulse that level
// must rise high and fall far.
TEST(TrackEvents, RightChannelSwellsAndDropsOnEveryPulseOfTheHeadScene)
{
    constexpr double kFrom = 31.3, kTo = 40.7;  // seconds, clear of the scene's edges
    constexpr double kPulse = 0.3225;           // seconds
    constexpr double kStep = 0.005;             // seconds between level readings
    constexpr double kFullScale = 32768;
    ManualAudio audio;
    HSTREAM stream = PlayMusicResource("IDR_MUSIC", false);
    ASSERT_NE(stream, 0u);
    int pulses = 0;
    for (double start = kFrom; start + kPulse <= kTo; start += kPulse, ++pulses) {
        double high = 0, low = kFullScale;
        for (double t = start; t < start + kPulse; t += kStep) {
            audio.SetTime(t);
            double right = BASS_ChannelGetLevel(stream) >> 16;
            high = std::max(high, right);
            low = std::min(low, right);
        }
        EXPECT_GE(high, 0.4 * kFullScale) << "no loud hit in the pulse from " << start << " s";
        EXPECT_GE(high, 4 * std::max(low, 1.0)) << "no drop in the pulse from " << start << " s";
    }
    EXPECT_EQ(pulses, 29);
}

}  // namespace
