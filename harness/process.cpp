/*
 * Starts child processes, waits for them within a limit and records how they ended and what they
 * used. Spawn builds arguments, environment and paths before it forks, so the child has no strings
 * left to build. Every wait goes through WaitUntilEnded, which reaps the child; its pid must not
 * be used after that, since the kernel may give the number to another process. Callers take a
 * status below 0 to mean that no end was seen. RunToEnd and RunForked add the kill of a child that
 * outlasts its limit.
 */
#include "harness/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

using namespace std::chrono_literals;

namespace {

constexpr auto kPollPeriod = 1ms;  // where the kernel cannot tell us when a child ends

// The character after the name has to be "=": for PATH, "PATH=/bin" matches and "PATHEXT=x" does
// not.
bool NameIs(const std::string& entry, const std::string& name)
{
    return entry.compare(0, name.size(), name) == 0 && entry.size() > name.size() && entry[name.size()] == '=';
}

std::string NameOf(const std::string& entry)
{
    return entry.substr(0, entry.find('='));
}

// This process's environment with the changes the launch asks for (of two entries for one
// name, the later wins), built before fork: the
// child of a process with threads may only call async-signal-safe functions.
std::vector<std::string> ChildEnvironment(const ProcessSpec& spec)
{
    // Inherited entries go for both reasons, unset or replaced. A name in both lists ends up set,
    // since spec.env is added afterwards.
    std::vector<std::string> names = spec.unset;
    for (const std::string& entry : spec.env)
        names.push_back(NameOf(entry));
    std::vector<std::string> out;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        bool replaced = std::any_of(names.begin(), names.end(), [&](const std::string& n) { return NameIs(entry, n); });
        if (!replaced)
            out.push_back(entry);
    }
    // {"A=1", "B=2", "A=3"} leaves "B=2" and "A=3", so the child sees one value for each name
    // given here.
    for (size_t i = 0; i < spec.env.size(); ++i) {
        const std::string name = NameOf(spec.env[i]);
        bool setAgainLater = std::any_of(spec.env.begin() + i + 1, spec.env.end(),
                                         [&](const std::string& later) { return NameIs(later, name); });
        if (!setAgainLater)
            out.push_back(spec.env[i]);
    }
    return out;
}

// The pointers lead into `texts`, which must outlive them unchanged; exec finds the end of the
// list by the null.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& t : texts)
        pointers.push_back(t.data());
    pointers.push_back(nullptr);
    return pointers;
}

double Seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

enum class Reaped { Ended, Running, NotOurs };

Reaped TryReap(pid_t pid, ProcessEnd& end)
{
    int status = 0;
    rusage usage{};
    pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == 0)
        return Reaped::Running;
    // An interrupted call says nothing about the child, so it counts as running and is tried
    // again; other errors mean there is no such child to wait for.
    if (done != pid)
        return errno == EINTR ? Reaped::Running : Reaped::NotOurs;
    end.at = HarnessClock::now();
    // As shells do it: SIGKILL (9) gives 137 and SIGTERM (15) gives 143. The signal field tells
    // these from a program that exits with 143 itself.
    end.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    end.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    end.peakResidentKb = usage.ru_maxrss;
    return Reaped::Ended;
}

// A descriptor that becomes readable when the process ends; -1 where the
// kernel has none.
int EndNotice(pid_t pid)
{
#ifdef SYS_pidfd_open
    // Also -1 when the running kernel lacks a call that the headers know; WaitUntilEnded then
    // polls.
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Signals a program may find ignored or blocked when the test runner (or its
// shell) set them so; a child starts with their default actions.
constexpr int kResetSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ, SIGCHLD, SIGUSR1, SIGUSR2};

// In the child between fork and exec: async-signal-safe calls only.
void ResetSignals()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    for (int s : kResetSignals)
        sigaction(s, &action, nullptr);
    // The mask of blocked signals survives exec, so it is emptied as well.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

void LimitFileSize(long long bytes)
{
    // A write past the limit then fails with EFBIG instead of killing the writer.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, nullptr);
    struct rlimit limit = {static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace

pid_t Spawn(const ProcessSpec& spec)
{
    if (spec.argv.empty())
        return -1;
    // Copied because exec takes pointers to writable text and the spec is const.
    std::vector<std::string> argv = spec.argv;
    std::vector<std::string> envp = ChildEnvironment(spec);
    std::vector<char*> args = Pointers(argv);
    std::vector<char*> environment = Pointers(envp);
    const std::string outPath = spec.stdoutPath.empty() ? "/dev/null" : spec.stdoutPath;
    const std::string errPath = spec.stderrPath.empty() ? "/dev/null" : spec.stderrPath;
    // Opened twice, one file would have two write positions, and the streams would overwrite each
    // other.
    const bool oneFile = !spec.stdoutPath.empty() && spec.stdoutPath == spec.stderrPath;
    pid_t pid = fork();
    if (pid != 0) {
        if (pid > 0 && spec.ownGroup)
            setpgid(pid, pid);  // also here: a signal to the group may follow at once
        return pid;
    }
    int input = open("/dev/null", O_RDONLY);
    int output = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int error = oneFile ? output : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(input, 0);
    dup2(output, 1);
    dup2(error, 2);
    if (spec.stderrClosed)
        close(2);
    if (spec.ownGroup)
        setpgid(0, 0);
    // After the files are opened, so relative output paths start from the caller's folder and not
    // from this one.
    if (!spec.folder.empty() && chdir(spec.folder.c_str()) != 0)
        _exit(126);
    // Has to come before LimitFileSize, whose ignored SIGXFSZ it would otherwise set back; an
    // ignored signal stays ignored across exec.
    ResetSignals();
    if (spec.fileSizeLimit >= 0)
        LimitFileSize(spec.fileSizeLimit);
    // The program is searched on this process's PATH, not on one set in spec.env.
    execvpe(args[0], args.data(), environment.data());
    // Reached only when exec failed. _exit leaves the parent's copied buffers and exit handlers
    // alone.
    _exit(127);
}

namespace {

Reaped WaitUntilEnded(pid_t pid, std::chrono::milliseconds limit, ProcessEnd& ended)
{
    if (pid <= 0)  // never wait on -1 or 0: that would reap any child
        return Reaped::NotOurs;
    const auto deadline = HarnessClock::now() + limit;
    const int notice = EndNotice(pid);
    Reaped state;
    // The look comes before the deadline check, so a limit of 0 still reaps a child that has
    // already ended.
    while ((state = TryReap(pid, ended)) == Reaped::Running) {
        const auto left = deadline - HarnessClock::now();
        if (left <= HarnessClock::duration::zero())
            break;
        if (notice >= 0) {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            // 2.5 s becomes 2 s and 500000000 ns. Waking early does no harm, as the loop works out
            // the time left again.
            timespec wait = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
            pollfd ready = {notice, POLLIN, 0};
            ppoll(&ready, 1, &wait, nullptr);
        } else {
            std::this_thread::sleep_for(std::min<HarnessClock::duration>(left, kPollPeriod));
        }
    }
    if (notice >= 0)
        close(notice);
    return state;
}

}  // namespace

int WaitFor(pid_t pid, std::chrono::milliseconds limit, ProcessEnd* end)
{
    ProcessEnd ended;
    WaitUntilEnded(pid, limit, ended);
    if (end != nullptr)
        *end = ended;
    return ended.status;
}

ProcessEnd Stop(pid_t pid, int signal, std::chrono::milliseconds grace)
{
    ProcessEnd end;
    // A child that has ended is only reaped, without a signal to a number that may no longer be
    // its own.
    if (WaitUntilEnded(pid, 0ms, end) != Reaped::Running)
        return end;
    kill(pid, signal);
    // The child gets up to `grace` to obey and as long again after SIGKILL, so 3 s can become 6 s;
    // a SIGKILL is not repeated.
    if (WaitUntilEnded(pid, grace, end) != Reaped::Running || signal == SIGKILL)
        return end;
    kill(pid, SIGKILL);
    WaitUntilEnded(pid, grace, end);
    return end;
}

std::string Describe(const ProcessEnd& end)
{
    if (end.signal != 0)
        return std::string("killed by ") + strsignal(end.signal);
    if (end.status < 0)
        return "still running";
    return "exit status " + std::to_string(end.status);
}

CompletedRun RunToEnd(ProcessSpec spec, std::chrono::milliseconds limit)
{
    char folder[] = "/tmp/vornak-run-XXXXXX";
    CompletedRun run;
    if (mkdtemp(folder) == nullptr)
        return run;
    spec.stdoutPath = std::string(folder) + "/out";
    spec.stderrPath = std::string(folder) + "/err";
    const pid_t pid = Spawn(spec);
    // The limit serves as the grace after the kill, too. A pid of -1 from a failed Spawn passes
    // both calls without a wait or a signal.
    if (WaitFor(pid, limit, &run.end) < 0)
        run.end = Stop(pid, SIGKILL, limit);
    run.out = ReadFile(spec.stdoutPath);
    run.err = ReadFile(spec.stderrPath);
    std::filesystem::remove_all(folder);
    return run;
}

// The body works on a copy of this process: what it changes in memory is lost, and only its end
// comes back. Returning normally counts as status 0, so it reports failure by exiting otherwise or
// dying of a signal.
ProcessEnd RunForked(const std::function<void()>& body, std::chrono::milliseconds limit)
{
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    ProcessEnd end;
    if (WaitFor(pid, limit, &end) < 0)
        end = Stop(pid, SIGKILL, limit);
    return end;
}

// A file that cannot be opened reads as empty text, the same as an empty file.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
