// Placing a recording in the track: a made-up loud track, and recordings of
// it with what servers do to sound (a period of silence put in, one skipped,
// one replaced by silence or by other sound, the recording cut off mid-block
// when the show is stopped); every place where the recorded sound is not the
// track's next samples counts once.
// Needs Linux: the track matcher is the Linux sound tests' and the sync bench's (tests/support/track_match.cpp).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "support/track_match.h"

namespace {

constexpr int kChannels = 2;
constexpr int64_t kTrackSamples = 44100 * 3;
constexpr int64_t kPeriod = 256;     // a PipeWire graph's period at the sink
constexpr int64_t kLead = 3000;      // silence before the sound starts, as a recording's

std::vector<int16_t> LoudTrack()
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> value(-12000, 12000);
    std::vector<int16_t> track(static_cast<size_t>(kTrackSamples * kChannels));
    for (int16_t& v : track)
        v = static_cast<int16_t>(value(random));
    return track;
}

// Samples [from, to) of the track.
std::vector<int16_t> Slice(const std::vector<int16_t>& track, int64_t from, int64_t to)
{
    return std::vector<int16_t>(track.begin() + from * kChannels, track.begin() + to * kChannels);
}

std::vector<int16_t> Silence(int64_t samples)
{
    return std::vector<int16_t>(static_cast<size_t>(samples * kChannels), 0);
}

std::vector<int16_t> Join(std::initializer_list<std::vector<int16_t>> pieces)
{
    std::vector<int16_t> all;
    for (const auto& p : pieces)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

struct Case {
    const char* what;
    std::vector<int16_t> recording;
    int lagChanges, dropouts;
};

TEST(TrackMatch, CountsEveryPlaceTheSoundIsNotTheTracksNext)
{
    const std::vector<int16_t> track = LoudTrack();
    const int64_t at = 44100;      // where it happens, not on a block's bound
    const int64_t end = kTrackSamples - 5000;
    const Case cases[] = {
        {"the track as it is", Join({Silence(kLead), Slice(track, 0, end)}), 0, 0},
        {"a period of silence put in (a stream run dry, then on)",
         Join({Silence(kLead), Slice(track, 0, at), Silence(kPeriod), Slice(track, at, end)}), 1, 0},
        {"a period skipped", Join({Silence(kLead), Slice(track, 0, at), Slice(track, at + kPeriod, end)}), 1, 0},
        {"a period replaced by silence (the graph's period lost)",
         Join({Silence(kLead), Slice(track, 0, at), Silence(kPeriod), Slice(track, at + kPeriod, end)}), 0, 1},
        {"a period replaced by other sound",
         Join({Silence(kLead), Slice(track, 0, at), Slice(track, 2 * at, 2 * at + kPeriod),
               Slice(track, at + kPeriod, end)}),
         0, 1},
        {"two periods of other sound, then a period put off: one place",
         Join({Silence(kLead), Slice(track, 0, at), Slice(track, 2 * at, 2 * at + 2 * kPeriod),
               Slice(track, at + kPeriod, end)}),
         1, 0},
        {"two places a second apart",
         Join({Silence(kLead), Slice(track, 0, at), Silence(kPeriod), Slice(track, at + kPeriod, 2 * at),
               Silence(kPeriod), Slice(track, 2 * at, end)}),
         1, 1},
        {"stopped mid-block, silence after", Join({Silence(kLead), Slice(track, 0, end - 300), Silence(5000)}), 0, 0},
    };
    for (const Case& c : cases) {
        const TrackMatch match = MatchRecording(c.recording, track);
        EXPECT_EQ(match.lagChanges, c.lagChanges) << c.what;
        EXPECT_EQ(match.dropouts, c.dropouts) << c.what;
        EXPECT_EQ(match.Discontinuities(), c.lagChanges + c.dropouts) << c.what;
        EXPECT_FALSE(match.blocks.empty()) << c.what;
    }
}

}  // namespace
