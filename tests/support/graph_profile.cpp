#include "support/graph_profile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

constexpr int kDriverColumns = 4;
constexpr int kFollowerColumns = 8;
constexpr int kStateColumn = 6;               // within a follower's columns
constexpr double kLateShare = 1.3;            // of the period: a cycle begun this long after the last is late
constexpr int kTriggered = 1, kAwake = 2;     // states of a follower that had not finished
constexpr auto kEndLimit = std::chrono::seconds(5);
constexpr auto kEndPoll = std::chrono::milliseconds(20);
constexpr const char* kLogName = "/pw-profiler.log";

std::vector<std::string> Columns(const std::string& line)
{
    std::vector<std::string> columns;
    std::stringstream in(line);
    std::string column;
    while (std::getline(in, column, '\t'))
        columns.push_back(column);
    return columns;
}

bool Number(const std::string& text, double* value)
{
    const char* start = text.c_str();
    char* end = nullptr;
    *value = std::strtod(start, &end);
    return end != start;
}

// Names `env` sets replace the inherited ones.
std::vector<std::string> Environment(const std::vector<std::string>& env)
{
    std::vector<std::string> all;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string inherited = *entry;
        const std::string name = inherited.substr(0, inherited.find('='));
        const bool replaced = name == "PIPEWIRE_REMOTE" ||
                              std::any_of(env.begin(), env.end(), [&](const std::string& e) {
                                  return e.compare(0, name.size() + 1, name + "=") == 0;
                              });
        if (!replaced)
            all.push_back(inherited);
    }
    all.insert(all.end(), env.begin(), env.end());
    return all;
}

}  // namespace

int64_t GraphCycles::MissedBy(uint32_t node) const
{
    const auto found = missed.find(node);
    return found == missed.end() ? 0 : found->second;
}

int64_t GraphCycles::MostMissedByOthers(uint32_t node) const
{
    int64_t most = 0;
    for (const auto& [id, count] : missed) {
        if (id != node)
            most = std::max(most, count);
    }
    return most;
}

GraphCycles ReadProfilerLog(std::istream& log)
{
    GraphCycles graph;
    std::string line;
    while (std::getline(log, line)) {
        const std::vector<std::string> columns = Columns(line);
        double sincePrevious = 0, period = 0;
        if (columns.size() < kDriverColumns || !Number(columns[0], &sincePrevious) || !Number(columns[3], &period))
            continue;
        ++graph.cycles;
        if (period > 0 && sincePrevious > kLateShare * period)
            ++graph.late;
        for (size_t f = kDriverColumns; f + kFollowerColumns <= columns.size(); f += kFollowerColumns) {
            double id = 0, state = 0;
            if (!Number(columns[f], &id) || !Number(columns[f + kStateColumn], &state))
                continue;  // not in this cycle
            int64_t& missed = graph.missed[static_cast<uint32_t>(id)];
            if (state == kTriggered || state == kAwake)
                ++missed;
        }
    }
    return graph;
}

GraphProfile::~GraphProfile()
{
    Stop();
}

bool GraphProfile::Start(const std::vector<std::string>& env, const std::string& folder)
{
    if (pid_ > 0 || folder.empty())
        return false;
    log_ = folder + kLogName;
    unlink(log_.c_str());
    const std::vector<std::string> environment = Environment(env);
    const std::vector<std::string> argv = {"pw-profiler", "-o", log_};
    std::vector<char*> args, envp;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : environment)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
        // It writes its plotting scripts into the folder it runs in.
        const int none = open("/dev/null", O_RDWR);
        if (none < 0 || chdir(folder.c_str()) != 0)
            _exit(126);
        dup2(none, 0);
        dup2(none, 1);
        dup2(none, 2);
        execvpe(args[0], args.data(), envp.data());
        _exit(127);
    }
    pid_ = pid;
    return pid > 0;
}

GraphCycles GraphProfile::Stop()
{
    if (pid_ <= 0)
        return {};
    kill(pid_, SIGINT);
    const auto deadline = std::chrono::steady_clock::now() + kEndLimit;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(kEndPoll);
    }
    pid_ = -1;
    std::ifstream log(log_);
    return ReadProfilerLog(log);
}
