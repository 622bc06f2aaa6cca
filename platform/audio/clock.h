// The heard position of an output that pulls whole blocks: when it pulls one,
// the frames handed before it, less one block still in front of the speaker,
// are heard; between pulls the position runs on at the nominal rate, capped at
// the frames handed before that block, and never goes back.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/audio/output.h"

class BlockClock {
public:
    // At a pull of `blockFrames` frames after `handedBefore` frames.
    void OnPull(int64_t handedBefore, int blockFrames, AudioClock::time_point now);
    // False until the first pull.
    bool Heard(AudioClock::time_point now, int64_t* frame);

private:
    std::mutex lock_;
    bool running_ = false;
    int64_t heardAtPull_ = 0;    // frames
    int64_t cap_ = 0;            // frames
    AudioClock::time_point pullTime_{};
    int64_t lastReported_ = 0;   // frames
};
