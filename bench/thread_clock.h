// Processor time of the calling thread: what a piece of work costs, leaving
// out the time a shared machine gives to other processes.
#pragma once

#include <time.h>

inline double ThreadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}
