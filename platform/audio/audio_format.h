// The one sound format the audio layer plays: 16-bit stereo at 44 100 Hz. A
// sample is the two channels' values at one moment, stored left then right.
#pragma once

constexpr int kSampleRate = 44100;               // samples per second
constexpr int kChannels = 2;
constexpr int kBytesPerSample = kChannels * 2;   // two 16-bit values
