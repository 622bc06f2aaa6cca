// Reading pw-profiler's log: lines as PipeWire 0.3.65's pw-profiler writes
// them (a graph at 256 samples, 5 804 µs a period, a recorder and a player
// following), with the late cycles and unfinished followers of a driver that
// woke late and caught up.
// Needs Linux: PipeWire and its profiler are what the Linux sound tests measure with.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "support/graph_profile.h"

namespace {

// A follower's eight columns: id, four times, its duration, its state, 0.
std::string Follower(int id, int state)
{
    std::string columns = std::to_string(id);
    columns += "\t0\t20\t37\t0\t17\t";
    columns += std::to_string(state);
    columns += "\t0\t";
    return columns;
}

constexpr const char* kAbsent = " \t \t \t \t \t \t \t \t";

std::string Cycle(double sincePrevious, const std::string& followers)
{
    return std::to_string(sincePrevious) + "\t64\t0\t5804\t" + followers + kAbsent + "\n";
}

struct Case {
    const char* what;
    std::string log;
    int64_t cycles, late;
    std::map<uint32_t, int64_t> missed;
};

TEST(GraphProfile, CountsLateCyclesAndThePeriodsEachNodeMissed)
{
    const std::string steady = Cycle(5798, Follower(35, 3) + Follower(43, 3));
    const Case cases[] = {
        {"steady cycles", steady + steady + steady, 3, 0, {{35, 0}, {43, 0}}},
        // Woke late (pw-profiler writes 1.4 periods for anything past 1.3),
        // then back-to-back cycles begun before both followers were done.
        {"a late driver catching up",
         steady + Cycle(8125, Follower(35, 2) + Follower(43, 1)) + Cycle(0, Follower(35, 3) + Follower(43, 1)) +
             Cycle(63, Follower(35, 3) + Follower(43, 3)),
         4, 1, {{35, 1}, {43, 2}}},
        {"just under the late bound", Cycle(7500, Follower(35, 3)), 1, 0, {{35, 0}}},
        {"an inactive follower misses nothing", Cycle(5804, Follower(35, 4) + Follower(43, 3)), 1, 0,
         {{35, 0}, {43, 0}}},
        {"a follower out of the cycle", Cycle(5804, std::string(kAbsent) + Follower(43, 2)), 1, 0, {{43, 1}}},
        {"no cycles", "\n" + std::string("dumping scripts for 2 followers\n"), 0, 0, {}},
    };
    for (const Case& c : cases) {
        std::istringstream log(c.log);
        const GraphCycles graph = ReadProfilerLog(log);
        EXPECT_EQ(graph.cycles, c.cycles) << c.what;
        EXPECT_EQ(graph.late, c.late) << c.what;
        EXPECT_EQ(graph.missed, c.missed) << c.what;
    }
}

TEST(GraphProfile, TellsANodesMissedPeriodsFromTheOthers)
{
    GraphCycles graph;
    graph.missed = {{35, 4}, {43, 9}, {51, 2}};
    EXPECT_EQ(graph.MissedBy(35), 4);
    EXPECT_EQ(graph.MissedBy(60), 0);
    EXPECT_EQ(graph.MostMissedByOthers(43), 4);
    EXPECT_EQ(graph.MostMissedByOthers(35), 9);
}

}  // namespace
