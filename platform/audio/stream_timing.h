// The arithmetic between a sound server's timing of a stream and the output's
// samples, kept apart from the server's library so that it can be checked on
// its own: a stream's time counts from its first sample, in microseconds.
#pragma once

#include <cstdint>

// The output sample at the speaker when the stream whose first sample is
// output sample `streamBaseSamples` has played for `streamTimeUs`
// microseconds at `rate` Hz.
double StreamSample(int64_t streamBaseSamples, uint64_t streamTimeUs, int rate);

// The output sample a new stream (after the server came back) starts with,
// when its first block is written while the position running on without the
// server is at `awaySamples`. Its first block fills the server's prebuffer,
// however deep the buffer is, so its sound starts at once and is heard after
// the sink's latency (`sinkLatencyUs`, microseconds): the start is where the
// position will be then.
int64_t ResumedStreamStart(double awaySamples, uint64_t sinkLatencyUs, int rate);
