// PipeWire's own account of its graph's cycles, from its profiler
// (libpipewire-module-profiler in the daemon, read by pw-profiler): the
// cycles the driver began late, and per node the periods it had not finished
// when the next cycle began. A player's node that misses periods can leave
// the sink without that sound; a recorder's, the recording without that
// stretch of the monitor. A recording shows where the sound is not the
// track's, not whose doing it is: a stream that ran dry, or the graph.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include <vector>

struct GraphCycles {
    int64_t cycles = 0;
    // Begun more than 1.3 periods after the one before (pw-profiler's own
    // threshold): the driver woke late, and catches up with the next cycles
    // at once.
    int64_t late = 0;
    std::map<uint32_t, int64_t> missed;  // per node id (a PulseAudio-layer stream's index)

    int64_t MissedBy(uint32_t node) const;
    // The most periods any node but `node` missed.
    int64_t MostMissedByOthers(uint32_t node) const;
};

// pw-profiler's log: a line per cycle, four columns of the driver (its
// period since the last cycle, its time to the cycle's end, its delay, the
// period it should have, µs), then eight per follower (node id, four times,
// its duration, its state: 1 triggered, 2 awake, 3 finished, 4 inactive; 0),
// blank where a follower was not in the cycle.
GraphCycles ReadProfilerLog(std::istream& log);

class GraphProfile {
public:
    GraphProfile() = default;
    ~GraphProfile();
    GraphProfile(const GraphProfile&) = delete;
    GraphProfile& operator=(const GraphProfile&) = delete;

    // Starts pw-profiler with `env` added to its environment (the PipeWire
    // server's client entries), writing into `folder`; false when it cannot.
    bool Start(const std::vector<std::string>& env, const std::string& folder);
    // Ends pw-profiler and reads what it wrote; empty when it never ran.
    GraphCycles Stop();

private:
    pid_t pid_ = -1;
    std::string log_;
};
