// When the picture drawn from a position will be seen. The frame that reads
// the track's position and draws from it knows how long its pictures take to
// reach the screen; it tells the audio layer, and from then on the positions
// and levels read (BASS_ChannelGetPosition, BASS_ChannelGetLevel) are those
// that will be heard at that moment instead of at the moment of reading. A
// stream still frees itself only once its end has been heard.
#pragma once

// Seconds from a read of the position to the moment its picture is seen
// (negative: before it). The first value after BASS_Init holds at once; later
// ones are reached gradually, so that the position never steps. BASS_Init and
// BASS_Free set it back to 0.
void AudioSetPresentationDelay(double seconds);
