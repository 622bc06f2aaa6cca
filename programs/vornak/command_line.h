// The show's command line acted on: --help and --version print their text,
// a bad argument prints one line; each of them ends the program.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "programs/vornak/options.h"

constexpr int kExitDone = 0;          // the show ended, was quit, or a text was printed
constexpr int kExitBadArguments = 2;  // the command line could not be read

// Reads `args` (after the program's name) into `options`, and the offset of
// the environment's VORNAK_AV_OFFSET (`avOffsetVariable`, null when unset)
// when the arguments gave none. Returns the exit status when the program
// should end now, having written to `out` (help, version) or `err` (what is
// wrong); nothing when the show should play.
std::optional<int> HandleShowArguments(const std::vector<std::string>& args, ShowOptions& options, FILE* out,
                                       FILE* err, const char* avOffsetVariable = nullptr);
