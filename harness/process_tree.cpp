/*
 * Answers questions about other processes by reading their /proc files anew on each call, so a
 * result is a snapshot that may be stale as soon as it is returned. StatFields splits the stat
 * line for both the search for children and the processor time, which pick fields by the constants
 * below. AdoptOrphans uses that same search when it ends, to find what it must kill and reap.
 */
#include "harness/process_tree.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "harness/process.h"

namespace {

std::string ProcFile(pid_t pid, const char* name)
{
    return ReadFile("/proc/" + std::to_string(pid) + "/" + name);
}

// The fields of /proc/PID/stat after the command name: state, parent, ...
std::vector<std::string> StatFields(pid_t pid)
{
    const std::string stat = ProcFile(pid, "stat");
    // The command name stands in parentheses and may itself hold spaces or a ')', so only the last
    // ')' marks its end: "12 (a) b) S 1" gives "S" and "1".
    const size_t close = stat.rfind(')');
    std::vector<std::string> fields;
    if (close == std::string::npos)
        return fields;
    std::istringstream rest(stat.substr(close + 2));
    for (std::string field; rest >> field;)
        fields.push_back(field);
    return fields;
}

constexpr size_t kParentField = 1;        // after the command name: state, parent, ...
// The pid and the name are cut off and counting starts at 0, so the index is the field's number
// less 3: 14 - 3 = 11.
constexpr size_t kUserTimeField = 11;     // utime, the 14th field of the whole line
constexpr size_t kSystemTimeField = 12;   // stime, the 15th

}  // namespace

std::vector<pid_t> ChildrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    // With an error code, a /proc that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = std::atoi(name.c_str());
        const std::vector<std::string> fields = StatFields(pid);
        // A process can end between the listing and this read; a stat line too short to hold a
        // parent is passed over.
        if (fields.size() > kParentField && std::atoi(fields[kParentField].c_str()) == parent)
            children.push_back(pid);
    }
    return children;
}

std::string CommandName(pid_t pid)
{
    std::string comm = ProcFile(pid, "comm");
    if (!comm.empty() && comm.back() == '\n')
        comm.pop_back();
    return comm;
}

unsigned long long BytesWritten(pid_t pid)
{
    std::istringstream lines(ProcFile(pid, "io"));
    for (std::string line; std::getline(lines, line);) {
        // wchar counts the bytes handed to write calls, pipes included, not just what reached a
        // disk.
        if (line.rfind("wchar:", 0) == 0)
            return std::strtoull(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

double ProcessorSeconds(pid_t pid)
{
    const std::vector<std::string> fields = StatFields(pid);
    if (fields.size() <= kSystemTimeField)
        return 0;
    // Both times are in clock ticks: at 100 ticks a second, 200 user and 50 system ticks make 2.5
    // seconds.
    const double ticks = std::atof(fields[kUserTimeField].c_str()) + std::atof(fields[kSystemTimeField].c_str());
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

int SignalGroup(pid_t leader, int signal)
{
    if (leader <= 0)  // never -0 or 1: this process's own group, or every process
        return -1;
    return kill(-leader, signal);
}

AdoptOrphans::AdoptOrphans()
{
    prctl(PR_SET_CHILD_SUBREAPER, 1);
}

AdoptOrphans::~AdoptOrphans()
{
    for (pid_t orphan : ChildrenOf(getpid())) {
        // SIGKILL cannot be caught or ignored, so the blocking wait that follows is not held up by
        // a child that handles signals. One that has already ended is simply reaped.
        kill(orphan, SIGKILL);
        waitpid(orphan, nullptr, 0);
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}
