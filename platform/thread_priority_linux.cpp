#include "platform/thread_priority.h"

#include "platform/realtime_kit.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Below the sound servers' own threads (PulseAudio's default is 5, PipeWire's 20 and up).
constexpr int kRealtimePriority = 4;
// What a sound client that is not granted real-time priority asks for instead.
constexpr int kNiceValue = -11;

bool AllowRealtimePriority(int priority)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_RTPRIO, &limit) != 0)
        return false;
    if (limit.rlim_cur >= static_cast<rlim_t>(priority))
        return true;
    if (limit.rlim_max < static_cast<rlim_t>(priority))
        return geteuid() == 0;
    limit.rlim_cur = static_cast<rlim_t>(priority);
    return setrlimit(RLIMIT_RTPRIO, &limit) == 0;
}

bool BecomeRealtime()
{
    if (!AllowRealtimePriority(kRealtimePriority))
        return false;
    sched_param param{};
    param.sched_priority = kRealtimePriority;
    // Processes the show starts do not inherit it.
    return pthread_setschedparam(pthread_self(), SCHED_RR | SCHED_RESET_ON_FORK, &param) == 0;
}

pid_t ThisThread()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

bool BecomeNicer()
{
    const auto thread = static_cast<id_t>(ThisThread());
    if (getpriority(PRIO_PROCESS, thread) > kNiceValue)
        setpriority(PRIO_PROCESS, thread, kNiceValue);
    return getpriority(PRIO_PROCESS, thread) <= kNiceValue;
}

}  // namespace

bool RaiseThreadToSoundPriority()
{
    if (BecomeRealtime() || AskRealtimeKitForRealtime(ThisThread(), kRealtimePriority))
        return true;
    if (!BecomeNicer())
        AskRealtimeKitForNice(ThisThread(), kNiceValue);
    return false;
}
