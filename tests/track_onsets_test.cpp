// The embedded track plays what the pictures show: an audible onset within
// 10 ms of every hit of the drum kit, every key of the piano, every beat of the
// opening and every move of the cheese, the mice and the eyes; and while the
// mouse head follows the right channel's level, that level swells and drops on
// every pulse. Only the stretches around the events are decoded.
#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "media/resources.h"
#include "platform/audio/bass.h"
#include "platform/resource_store.h"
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

std::vector<TrackEvent> EventTable()
{
    std::vector<TrackEvent> events;
    for (double t : {0.65, 1.94, 3.23, 4.52, 5.82, 7.11, 8.40, 9.70, 10.99, 12.28, 13.57, 14.87, 16.16, 17.45,
                     18.75, 20.04, 21.33, 22.62, 23.92, 25.21, 26.50, 27.80, 29.09})
        events.push_back({"OpeningBeat", t});
    events.push_back({"CheeseFadesIn", 91.37});
    events.push_back({"MouseLeapsRight", 92.34});
    events.push_back({"CheeseFadesOut", 93.64});
    events.push_back({"EyesSwing", 95.25});
    events.push_back({"CheeseFadesInAgain", 96.54});
    events.push_back({"MouseLeapsLeft", 97.51});
    for (double t : {155.00, 156.29, 157.26, 157.59, 158.88, 159.85, 160.17, 161.46, 162.43, 162.76, 163.89, 164.21})
        events.push_back({"Cymbal", t});
    events.push_back({"SmallDrum", 164.37});
    for (double t : {155.65, 156.94, 158.23, 159.52, 160.01, 160.82, 162.11, 163.40, 164.70})
        events.push_back({"MiddleDrum", t});
    for (double t : {155.00, 155.32, 156.29, 156.78, 157.59, 157.91, 158.88, 159.36, 160.17, 160.49, 161.46,
                     161.95, 162.76, 163.08, 164.05, 164.37, 164.70})
        events.push_back({"LargeDrum", t});
    for (double t : {186.00, 186.32, 186.97, 188.59, 189.56, 190.20, 190.52, 191.82, 192.46, 193.11, 193.43,
                     194.08, 194.73, 195.37, 195.70})
        events.push_back({"PianoKey", t});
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
