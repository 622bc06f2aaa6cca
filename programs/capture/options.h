// The capture tool's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

enum class CaptureMode {
    None,
    Still,   // --at SECONDS --out FILE.png
    Frames,  // --frames DIR
    Sheet,   // --sheet FILE.png
    Video,   // --video FILE.mp4
    Run,     // --run: every frame drawn, nothing written (for timing)
    Help,    // --help
};

struct CaptureOptions {
    CaptureMode mode = CaptureMode::None;
    int fps = 60;                   // frames per second
    double at = 0;                  // seconds of music time, for Still
    std::string out;                // file or folder the mode writes
    std::optional<double> from;     // seconds of music time, start of the range
    std::optional<double> to;       // seconds of music time, end of the range (excluded)
    bool quiet = false;             // no progress bar
};

struct ParsedOptions {
    CaptureOptions options;
    std::string error;              // empty when the command line is valid
};

// Reads the arguments after the program name. Checks everything that does
// not need the show; times are checked against its length by CheckTimes.
ParsedOptions ParseCaptureArguments(const std::vector<std::string>& args);
// One line on what is wrong with the times for a show that ends at
// `endSeconds`; empty when they lie inside it.
std::string CheckTimes(const CaptureOptions& options, double endSeconds);
// A time as seconds ("95.5") or minutes and seconds ("1:35.5"); nothing when
// the text is not one.
std::optional<double> ParseTime(const std::string& text);

// The text of --help.
extern const char kCaptureUsage[];
