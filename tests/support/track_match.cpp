#include "support/track_match.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kChannels = 2;
constexpr int kBlockSamples = 1024;
constexpr double kLoudRms = 300;             // of 32768: quieter blocks are not placed
constexpr double kMatchError = 0.02;         // squared difference over energy: the same sound
// A gap in the played sound (silence where a client was late) puts the rest of
// the track later in the recording: the lag shrinks by the gap's length.
constexpr int64_t kGapSearch = 44100 * 6;    // samples: gaps of up to six seconds
constexpr int64_t kOverlapSearch = 2048;     // samples the lag may grow (the server rewinding)
constexpr int64_t kNearBlocks = 44100 * 2;   // a track sample is placed from a block this near

double Energy(const int16_t* a, int samples)
{
    double sum = 0;
    for (int i = 0; i < samples * kChannels; ++i)
        sum += static_cast<double>(a[i]) * a[i];
    return sum;
}

// Squared difference of the block against the track at `trackSample`, given up
// once above `limit`.
double Difference(const int16_t* block, const std::vector<int16_t>& track, int64_t trackSample, double limit)
{
    if (trackSample < 0 || (trackSample + kBlockSamples) * kChannels > static_cast<int64_t>(track.size()))
        return 1e300;
    const int16_t* t = track.data() + trackSample * kChannels;
    double sum = 0;
    for (int i = 0; i < kBlockSamples * kChannels; ++i) {
        const double d = static_cast<double>(block[i]) - t[i];
        sum += d * d;
        if ((i & 63) == 63 && sum > limit)
            return sum;
    }
    return sum;
}

// The track sample in [from, to) where the block fits best, and its error.
int64_t Search(const int16_t* block, double energy, const std::vector<int16_t>& track, int64_t from, int64_t to,
               double* error)
{
    int64_t best = -1;
    double bestSum = energy * kMatchError;
    for (int64_t f = std::max<int64_t>(0, from); f < to; ++f) {
        const double sum = Difference(block, track, f, bestSum);
        if (sum < bestSum) {
            bestSum = sum;
            best = f;
        }
    }
    *error = bestSum / energy;
    return best;
}

}  // namespace

std::vector<int16_t> DecodeTrack(const std::string& path, int* rate)
{
    std::vector<int16_t> samples;
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0)
        return samples;
    const vorbis_info* info = ov_info(&file, -1);
    *rate = info != nullptr ? static_cast<int>(info->rate) : 0;
    char buffer[16384];
    int section = 0;
    for (;;) {
        const long bytes = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section);
        if (bytes == OV_HOLE)
            continue;
        if (bytes <= 0)
            break;
        const auto* values = reinterpret_cast<const int16_t*>(buffer);
        samples.insert(samples.end(), values, values + bytes / 2);
    }
    ov_clear(&file);
    return samples;
}

TrackMatch MatchRecording(const std::vector<int16_t>& recorded, const std::vector<int16_t>& track)
{
    TrackMatch match;
    const int64_t samples = static_cast<int64_t>(recorded.size()) / kChannels;
    const int64_t trackSamples = static_cast<int64_t>(track.size()) / kChannels;
    bool placed = false;
    bool unplaced = false;  // a loud block since the last placed one fitted nowhere
    int64_t lag = 0;
    const double loudEnergy = kLoudRms * kLoudRms * kBlockSamples * kChannels;
    for (int64_t start = 0; start + kBlockSamples <= samples; start += kBlockSamples) {
        const int16_t* block = recorded.data() + start * kChannels;
        const double energy = Energy(block, kBlockSamples);
        if (energy < loudEnergy)
            continue;
        ++match.loudBlocks;
        double error = 1;
        if (placed) {
            error = Difference(block, track, start + lag, 1e300) / energy;
            if (error > kMatchError) {
                const int64_t found = Search(block, energy, track, start + lag - kGapSearch,
                                             std::min(trackSamples, start + lag + kOverlapSearch), &error);
                if (found < 0) {
                    unplaced = true;
                    continue;
                }
                lag = found - start;
                ++match.lagChanges;
            } else if (unplaced) {
                ++match.dropouts;
            }
            unplaced = false;
        } else {
            const int64_t found = Search(block, energy, track, 0, trackSamples, &error);
            if (found < 0)
                continue;
            lag = found - start;
            placed = true;
        }
        match.worstError = std::max(match.worstError, error);
        match.blocks.push_back({start, lag, error});
    }
    return match;
}

bool TrackMatch::RecordedSample(int64_t trackSample, double* recordedSample) const
{
    const MatchedBlock* nearest = nullptr;
    int64_t nearestDistance = kNearBlocks;
    for (const MatchedBlock& b : blocks) {
        const int64_t first = b.recordSample + b.lag;
        const int64_t last = first + kBlockSamples - 1;
        const int64_t distance = trackSample < first ? first - trackSample : trackSample > last ? trackSample - last : 0;
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = &b;
            if (distance == 0)
                break;
        }
    }
    if (nearest == nullptr)
        return false;
    *recordedSample = static_cast<double>(trackSample - nearest->lag);
    return true;
}
