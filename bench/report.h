// BENCHMARKS.md from the figures of one `make bench` run: the machine, every
// row of the speed targets with its reference from the same run, the ratio
// and whether the target is met, then the per-scene tables.
#pragma once

#include <string>

// Reads the "name value" lines of `resultsPath` and writes the report to
// standard output; false when the file cannot be read. The end-to-end sync
// figures are set beside those of `beforePath` (the same lines, measured
// before the sync work), when given; the whole-show runs under load beside those of
// `soundLoadBeforePath` (the same runs of the code before the deeper sound
// buffer), when given.
bool WriteReport(const std::string& resultsPath, const std::string& beforePath = "",
                 const std::string& soundLoadBeforePath = "");
// The section of the whole-show runs under load alone, for tools/bench.sh
// sound-load to put in place of the one BENCHMARKS.md has.
bool WriteSoundLoadReport(const std::string& resultsPath, const std::string& beforePath);
