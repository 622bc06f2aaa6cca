// The manual clock, for tests, benchmarks and offline capture; the shipped
// program does not link it. While it is on, BASS_Init opens no device, nothing
// is played, and the position of every playing stream is the one set here. The
// level is read from the decoded track at that position (the same peak over the
// same window as live playback reports), unless a fixed level word is set.
#pragma once

#include "platform/win_types.h"

// Takes effect at the next BASS_Init.
void AudioUseManualClock(bool on);
void AudioSetManualPosition(double seconds);
void AudioSetManualLevel(DWORD level);
void AudioUseTrackLevel();
