// RealtimeKit (org.freedesktop.RealtimeKit1 on the system bus): the service
// through which a desktop grants real-time scheduling, or a better nice
// value, to the threads of programs that may not take them themselves. The
// sound servers ask it for their own threads; a client asks it for its
// stream's.
#pragma once

#include <sys/types.h>

// Asks for the thread (its kernel id) to run round-robin real-time at
// `priority`, lowered to the service's maximum. The service grants that only
// to a process whose RLIMIT_RTTIME is within the service's maximum, which this
// sets first. False where there is no bus, no service, or it refuses.
bool AskRealtimeKitForRealtime(pid_t thread, int priority);

// Asks for the thread to run at nice value `nice`, raised to the service's
// least. False where there is no bus, no service, or it refuses.
bool AskRealtimeKitForNice(pid_t thread, int nice);
