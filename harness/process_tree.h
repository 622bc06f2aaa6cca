// What the tests see of processes they did not start themselves (a program's
// own children) and of processes at work, read from /proc; signals to a whole
// process group; and this process as the one orphans are handed to.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Processes whose parent is `parent`.
std::vector<pid_t> ChildrenOf(pid_t parent);
// The process's command name ("ffmpeg"); empty when there is no such process.
std::string CommandName(pid_t pid);
// The bytes the process has written so far.
unsigned long long BytesWritten(pid_t pid);
// Processor time (user and system) the process has used so far, seconds.
double ProcessorSeconds(pid_t pid);

// Sends `signal` to every process of the group `leader` leads, as a terminal
// does for Ctrl-C; 0 when sent.
int SignalGroup(pid_t leader, int signal);

// While alive, this process is the one that orphans below it are handed to
// (a child subreaper), so that a test can see, and wait for, a grandchild that
// outlives its parent. At the end, every child of this process still there is
// killed by its pid and reaped, and the role is given up.
class AdoptOrphans {
public:
    AdoptOrphans();
    ~AdoptOrphans();
    AdoptOrphans(const AdoptOrphans&) = delete;
    AdoptOrphans& operator=(const AdoptOrphans&) = delete;
};
