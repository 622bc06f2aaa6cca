/*
 * Forks a child for each spec, polls it with wait4 until it ends or its deadline passes, then
 * signals it and collects its exit status and resource usage. The functions that return a
 * ProcessRun all go through Finish and differ only in the deadline and the first signal. Each pid
 * is reaped here, so a caller must not wait for it elsewhere.
 */
#include "processes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPollPeriod = std::chrono::microseconds(200);
constexpr auto kTermGrace = std::chrono::seconds(10);

pid_t Spawn(const ProcessSpec& spec)
{
    // The parent returns at once with the child's pid, or -1 when fork failed; everything below
    // runs in the child.
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    int input = open("/dev/null", O_RDONLY);
    const char* outPath = spec.outputPath.empty() ? "/dev/null" : spec.outputPath.c_str();
    int output = open(outPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(input, 0);
    dup2(output, 1);
    dup2(output, 2);
    // putenv keeps the pointer rather than a copy; the child's own copy of spec stays alive until
    // execvp replaces the process.
    for (const std::string& entry : spec.env)
        putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> args;
    for (const std::string& a : spec.argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails, so a missing program shows up as status 127 with started
    // still true.
    _exit(127);
}

double Seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Waits until the child ends or `deadline` passes; true when it ended.
bool WaitUntil(pid_t pid, Clock::time_point deadline, ProcessRun& run, Clock::time_point started)
{
    for (;;) {
        int status = 0;
        rusage usage{};
        pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) {
            run.wallSeconds = std::chrono::duration<double>(Clock::now() - started).count();
            // A child killed by SIGKILL (9) gives 128 + 9 = 137.
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            run.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
            run.peakResidentKb = usage.ru_maxrss;
            return true;
        }
        // The deadline is tested after the poll, so even one already past gets one check. A wait4
        // error counts as ended and leaves run at its defaults.
        if (done < 0 || Clock::now() >= deadline)
            return done < 0;
        std::this_thread::sleep_for(kPollPeriod);
    }
}

ProcessRun Finish(pid_t pid, Clock::time_point started, Clock::time_point deadline, int firstSignal)
{
    ProcessRun run;
    run.started = pid > 0;
    if (!run.started)
        return run;
    if (WaitUntil(pid, deadline, run, started))
        return run;
    // The child is still unreaped here, so its pid cannot have been reused by another process.
    kill(pid, firstSignal);
    if (WaitUntil(pid, Clock::now() + kTermGrace, run, started))
        return run;
    kill(pid, SIGKILL);
    WaitUntil(pid, Clock::now() + kTermGrace, run, started);
    return run;
}

}  // namespace

ProcessRun RunToEnd(const ProcessSpec& spec, std::chrono::seconds limit)
{
    auto started = Clock::now();
    pid_t pid = Spawn(spec);
    return Finish(pid, started, started + limit, SIGKILL);
}

ProcessRun RunFor(const ProcessSpec& spec, std::chrono::milliseconds duration)
{
    auto started = Clock::now();
    pid_t pid = Spawn(spec);
    return Finish(pid, started, started + duration, SIGTERM);
}

std::vector<ProcessRun> RunTogetherFor(const std::vector<ProcessSpec>& specs, std::chrono::milliseconds duration)
{
    auto started = Clock::now();
    std::vector<pid_t> pids;
    for (const ProcessSpec& spec : specs)
        pids.push_back(Spawn(spec));
    std::this_thread::sleep_until(started + duration);
    std::vector<ProcessRun> runs;
    // The time is already up, so the deadline is now: a child that has ended is just reaped,
    // another gets SIGTERM at once.
    for (pid_t pid : pids)
        runs.push_back(Finish(pid, started, Clock::now(), SIGTERM));
    return runs;
}

pid_t Start(const ProcessSpec& spec)
{
    return Spawn(spec);
}

ProcessRun WaitForEnd(pid_t pid, Clock::time_point started, std::chrono::milliseconds limit)
{
    // The limit counts from this call, while wallSeconds counts from started.
    return Finish(pid, started, Clock::now() + limit, SIGKILL);
}

long long FileSize(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return -1;
    return static_cast<long long>(info.st_size);
}
