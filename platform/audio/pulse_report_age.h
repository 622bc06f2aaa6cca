#pragma once

#include <pulse/pulseaudio.h>

#include <algorithm>

// How long ago, in µs, the server took the indices of a timing report: the
// report belongs that long before now on any local clock. The stamp is the
// server's wall clock, so an age past kLongestReportAgeUs is a step of the
// wall clock between the two readings, not a late report, and is cut to it.
inline constexpr pa_usec_t kLongestReportAgeUs = 500000;

inline pa_usec_t ReportAgeUs(const pa_timing_info& timing)
{
    timeval wallNow;
    pa_gettimeofday(&wallNow);
    if (pa_timeval_cmp(&wallNow, &timing.timestamp) <= 0)
        return 0;
    return std::min<pa_usec_t>(pa_timeval_diff(&wallNow, &timing.timestamp), kLongestReportAgeUs);
}
