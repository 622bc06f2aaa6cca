// Where the recorded sound is in the track: the recording cut into blocks,
// each found in the decoded track to the sample, so that every sample of the
// track that was played has the recorded sample it arrived as.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The track decoded to interleaved 16-bit stereo; empty when it cannot be read.
std::vector<int16_t> DecodeTrack(const std::string& path, int* rate);

struct MatchedBlock {
    int64_t recordSample;  // first recorded sample of the block
    int64_t lag;          // track sample = recorded sample + lag
    double error;         // squared difference over the block's energy (0: identical samples)
};

struct TrackMatch {
    std::vector<MatchedBlock> blocks;  // in recording order
    int loudBlocks = 0;                // blocks loud enough to be placed
    int lagChanges = 0;                // gaps in the played sound (a late client, a restart)
    // Loud blocks between placed ones that fit the track nowhere, the lag the
    // same after them: a stretch of the track replaced (by silence where a
    // server's period went missing) rather than put off or skipped.
    int dropouts = 0;
    double worstError = 0;

    // Every place where the recorded sound is not the track's next samples.
    int Discontinuities() const { return lagChanges + dropouts; }

    // The recorded sample at which track sample `trackSample` arrived, from the
    // matched block nearest to it; false when no block is near enough.
    bool RecordedSample(int64_t trackSample, double* recordedSample) const;
};

TrackMatch MatchRecording(const std::vector<int16_t>& recorded, const std::vector<int16_t>& track);
