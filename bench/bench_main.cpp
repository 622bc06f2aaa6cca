// The benchmark program: Google Benchmark's own command line and console
// output, plus --results=FILE, which appends every figure as a "name value"
// line for the report (tools/bench.sh): real and processor time per iteration
// and every counter. Where a benchmark is repeated, only the median of its
// repetitions is written.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr char kResultsFlag[] = "--results=";

class ResultsReporter : public benchmark::ConsoleReporter {
public:
    explicit ResultsReporter(const std::string& path) : out_(path, std::ios::app) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            bool repeated = run.run_type == Run::RT_Aggregate;
            if (run.error_occurred || (repeated && run.aggregate_name != "median") ||
                (!repeated && run.repetitions > 1))
                continue;
            // The function and its arguments, without the repetition and
            // iteration settings: "BM_DrawScene/3".
            const std::string name =
                run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            const double toNs = 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            out_ << name << ".real_ns " << run.GetAdjustedRealTime() * toNs << '\n';
            out_ << name << ".cpu_ns " << run.GetAdjustedCPUTime() * toNs << '\n';
            out_ << name << ".iterations " << run.iterations << '\n';
            for (const auto& [counter, value] : run.counters)
                out_ << name << '.' << counter << ' ' << value.value << '\n';
        }
        out_.flush();
    }

private:
    std::ofstream out_;
};

// Takes --results=FILE out of the arguments; empty when it was not given.
std::string TakeResultsPath(int& argc, char** argv)
{
    std::string path;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kResultsFlag, sizeof kResultsFlag - 1) == 0)
            path = argv[i] + sizeof kResultsFlag - 1;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return path;
}

}  // namespace

int main(int argc, char** argv)
{
    // Headless: SDL's dummy drivers unless the caller chose others.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string resultsPath = TakeResultsPath(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (resultsPath.empty()) {
        benchmark::RunSpecifiedBenchmarks();
    } else {
        ResultsReporter reporter(resultsPath);
        benchmark::RunSpecifiedBenchmarks(&reporter);
    }
    benchmark::Shutdown();
    return 0;
}
