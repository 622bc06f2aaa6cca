// The show's command line: what the arguments ask for, read without side
// effects; printing and ending the program are left to the caller.
#pragma once

#include <optional>
#include <string>
#include <vector>

enum class ShowAction {
    Play,     // the show (no arguments)
    Help,     // --help: the usage text on standard output
    Version,  // --version: name, version and the libraries' versions
};

enum class ShowDisplay {
    Fullscreen,  // --fullscreen, the default
    Window,      // --window: an 800 x 600 window
};

constexpr int kMinAvOffsetMs = -3000;  // milliseconds
constexpr int kMaxAvOffsetMs = 3000;   // milliseconds

struct ShowOptions {
    ShowAction action = ShowAction::Play;
    ShowDisplay display = ShowDisplay::Fullscreen;
    // Milliseconds by which the picture follows the heard sound later
    // (positive) or earlier (negative); unset when not given.
    std::optional<int> avOffsetMs;
};

struct ParsedShowOptions {
    ShowOptions options;
    std::string error;  // one line without the program's name; empty when valid
};

// Reads the arguments after the program name, left to right. --help and
// --version end the reading: what follows them is not looked at.
ParsedShowOptions ParseShowArguments(const std::vector<std::string>& args);

// A whole number of milliseconds from kMinAvOffsetMs to kMaxAvOffsetMs
// ("-120", "45"); nothing when the text is not one. Shared with the
// environment's VORNAK_AV_OFFSET.
std::optional<int> ParseAvOffsetMs(const std::string& text);

// The environment's VORNAK_AV_OFFSET (`value`, null when unset; empty counts
// as unset) where the arguments gave no offset: the option wins, and the
// variable is then not read. An error line, without the program's name, when
// it is read and not an offset; empty otherwise.
std::string TakeAvOffsetFromEnvironment(const char* value, ShowOptions& options);

// The text of --help.
extern const char kShowUsage[];
