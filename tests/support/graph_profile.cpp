/*
 * Runs pw-profiler beside a PipeWire graph and turns its tab-separated log into counts: cycles
 * seen, cycles begun late, and the cycles each follower had not finished. Starting launches the
 * profiler with its log in the caller's folder. Stopping interrupts it, waits for its end and then
 * parses the log, so the counts come only from that call.
 */
#include "support/graph_profile.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "harness/process.h"

namespace {

constexpr int kDriverColumns = 4;
constexpr int kFollowerColumns = 8;
constexpr int kStateColumn = 6;               // within a follower's columns
constexpr double kLateShare = 1.3;            // of the period: a cycle begun this long after the last is late
constexpr int kTriggered = 1, kAwake = 2;     // states of a follower that had not finished
constexpr auto kEndLimit = std::chrono::milliseconds(5000);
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

// Reads a leading number and ignores what follows it; false when the text, an empty column for
// one, starts with none.
bool Number(const std::string& text, double* value)
{
    const char* start = text.c_str();
    char* end = nullptr;
    *value = std::strtod(start, &end);
    return end != start;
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
        // With a period of 1000, a gap of 1350 is late and 1250 is not.
        if (period > 0 && sincePrevious > kLateShare * period)
            ++graph.late;
        // Followers start at columns 4, 12, 20 and so on, each with its state 6 further on; an
        // incomplete last group is left out.
        for (size_t f = kDriverColumns; f + kFollowerColumns <= columns.size(); f += kFollowerColumns) {
            double id = 0, state = 0;
            if (!Number(columns[f], &id) || !Number(columns[f + kStateColumn], &state))
                continue;  // not in this cycle
            // Enters the node at 0 even if it finished in time.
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
    // A log left by an earlier run must not be read as this one's.
    unlink(log_.c_str());
    ProcessSpec spec;
    spec.argv = {"pw-profiler", "-o", log_};
    spec.env = env;
    spec.unset = {"PIPEWIRE_REMOTE"};
    spec.folder = folder;  // it writes its plotting scripts into the folder it runs in
    pid_ = Spawn(spec);
    return pid_ > 0;
}

GraphCycles GraphProfile::Stop()
{
    // Lets the destructor run after an explicit stop; a repeated call gives empty counts.
    if (pid_ <= 0)
        return {};
    ::Stop(pid_, SIGINT, kEndLimit);
    pid_ = -1;
    std::ifstream log(log_);
    return ReadProfilerLog(log);
}
