// The one sound format the audio layer plays: interleaved 16-bit stereo at
// 44 100 frames per second.
#pragma once

constexpr int kSampleRate = 44100;               // frames per second
constexpr int kChannels = 2;
constexpr int kBytesPerFrame = kChannels * 2;    // 16-bit samples
