/*
 * Turns the parsed command line into either an exit status or an empty result that means play.
 */
#include "programs/vornak/command_line.h"

#include "programs/vornak/version.h"

std::optional<int> HandleShowArguments(const std::vector<std::string>& args, ShowOptions& options, FILE* out,
                                       FILE* err, const char* avOffsetVariable)
{
    ParsedShowOptions parsed = ParseShowArguments(args);
    // The variable is consulted only for Play, so a bad value in it cannot stop --help or
    // --version.
    if (parsed.error.empty() && parsed.options.action == ShowAction::Play)
        parsed.error = TakeAvOffsetFromEnvironment(avOffsetVariable, parsed.options);
    if (!parsed.error.empty()) {
        std::fprintf(err, "vornak: %s\n", parsed.error.c_str());
        return kExitBadArguments;
    }
    // Copied after the error check, so bad arguments leave the caller's options untouched.
    options = parsed.options;
    switch (options.action) {
    case ShowAction::Help:
        std::fputs(kShowUsage, out);
        return kExitDone;
    case ShowAction::Version:
        std::fputs(VersionText(LinkedLibraryVersions()).c_str(), out);
        return kExitDone;
    case ShowAction::Play:
        break;
    }
    return std::nullopt;
}
