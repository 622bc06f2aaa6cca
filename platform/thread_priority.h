// The calling thread at the priority desktop sound clients run their sound
// threads at, where the system grants it: round-robin real-time scheduling
// (within RLIMIT_RTPRIO, raised to its hard limit, or else from RealtimeKit,
// realtime_kit.h), else a better nice value (within RLIMIT_NICE, or else from
// RealtimeKit). Quietly nothing where neither is allowed.
#pragma once

// True when the thread now runs at real-time priority.
bool RaiseThreadToSoundPriority();
