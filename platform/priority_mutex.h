// A mutex whose holder runs at the priority of the highest thread waiting
// for it, where the system has such mutexes (POSIX priority inheritance on
// Linux): a sound thread at real-time priority then never waits for a
// thread of normal priority that the scheduler put aside while it held the
// lock. Elsewhere a plain mutex.
#pragma once

#if defined(__linux__)
#include <pthread.h>

class PriorityMutex {
public:
    PriorityMutex()
    {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
        pthread_mutex_init(&mutex_, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
    ~PriorityMutex() { pthread_mutex_destroy(&mutex_); }
    PriorityMutex(const PriorityMutex&) = delete;
    PriorityMutex& operator=(const PriorityMutex&) = delete;

    void lock() { pthread_mutex_lock(&mutex_); }
    void unlock() { pthread_mutex_unlock(&mutex_); }
    bool try_lock() { return pthread_mutex_trylock(&mutex_) == 0; }

private:
    pthread_mutex_t mutex_;
};
#else
#include <mutex>

using PriorityMutex = std::mutex;
#endif
