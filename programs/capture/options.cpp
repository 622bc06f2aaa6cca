/*
 * Turns the command line into a CaptureOptions or a one-line error, in two stages.
 * ParseCaptureArguments walks the arguments once, parsing each value as it is met and refusing
 * modes that clash, then checks the rules that need the whole line. CheckTimes comes second, once
 * the length of the show is known, and relies on the first stage for the order of --from and --to.
 * Bad input comes back as an empty optional or an error string, and nothing here prints or exits.
 */
#include "programs/capture/options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kMinFps = 1;
constexpr int kMaxFps = 240;
constexpr double kSecondsPerMinute = 60;

// Lets strtod do the reading, then refuses results it is too lenient about. A leading minus
// passes, so a negative time gets as far as CheckTimes, which answers with the range of the show.
std::optional<double> ParseNumber(const std::string& text)
{
    if (text.empty() || text[0] == ' ' || text[0] == '+')
        return std::nullopt;
    char* end = nullptr;
    // strtod reports an out-of-range number through errno but does not clear it on success, so a
    // stale value would refuse good input.
    errno = 0;
    double value = std::strtod(text.c_str(), &end);
    // The whole text must be used up: "95.5s" stops at the s, and "abc" leaves end at the start.
    // isfinite turns away "inf" and "nan", which strtod accepts.
    if (errno != 0 || *end != '\0' || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> ParseFps(const std::string& text)
{
    // Three characters keep the value at 999 or below, so the loop cannot overflow an int. Leading
    // zeros count: "060" gives 60, "0060" gives nothing.
    if (text.empty() || text.size() > 3)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < kMinFps || value > kMaxFps)
        return std::nullopt;
    return value;
}

const char* ModeName(CaptureMode mode)
{
    // None and Help give an empty string; the callers below ask for a name only once one of the
    // five real modes is set.
    switch (mode) {
    case CaptureMode::Still: return "--at";
    case CaptureMode::Frames: return "--frames";
    case CaptureMode::Sheet: return "--sheet";
    case CaptureMode::Video: return "--video";
    case CaptureMode::Run: return "--run";
    default: return "";
    }
}

std::string ShowTime(double seconds)
{
    char text[32];
    // %g keeps six significant digits and drops trailing zeros: 95.5 stays 95.5, 1234.567 becomes
    // 1234.57.
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

}  // namespace

// The limits 1 and 240 also stand in kMinFps, kMaxFps and the --fps error message, and the default
// 60 in CaptureOptions; they have to change together.
const char kCaptureUsage[] =
    "Usage: vornak-capture MODE [--fps N] [--from TIME] [--to TIME] [--quiet]\n"
    "Renders the show frame by frame on its own music clock, without a display\n"
    "or a sound card. Frame n is the show at music time n / fps.\n"
    "\n"
    "Modes (exactly one):\n"
    "  --at TIME --out FILE.png  the frame on screen at that music time\n"
    "  --frames DIR              every frame as DIR/frame-NNNNNN.png (NNNNNN: frame number)\n"
    "  --sheet FILE.png          a contact sheet: the middle of each of the fifteen scenes\n"
    "  --video FILE.mp4          H.264 video at 800 x 600 with the track as AAC (needs ffmpeg)\n"
    "  --run                     every frame drawn, nothing written (to time the drawing)\n"
    "  --help                    this text\n"
    "\n"
    "Options:\n"
    "  --fps N        frames per second, 1 to 240 (default 60)\n"
    "  --from TIME    with --frames, --video or --run: start at this music time (default 0)\n"
    "  --to TIME      with --frames, --video or --run: stop before this music time (default: the end)\n"
    "  --quiet        no progress bar on standard error\n"
    "\n"
    "TIME is seconds (95.5) or minutes and seconds (1:35.5). Every frame before the\n"
    "first one written is still run, so the output is what a viewer sees.\n"
    "An output appears under its name only once it is complete. Stopped by SIGINT,\n"
    "SIGTERM or SIGHUP, the tool leaves nothing half-written behind.\n"
    "Exit status: 0 done, 1 output could not be written, 2 bad arguments,\n"
    "128 + N stopped by signal N.\n";

std::optional<double> ParseTime(const std::string& text)
{
    size_t colon = text.find(':');
    if (colon == std::string::npos) {
        return ParseNumber(text);
    }
    std::string minutesText = text.substr(0, colon);
    std::string secondsText = text.substr(colon + 1);
    // Digits only, so the minutes carry no sign or fraction, and ":30" is refused for having none.
    bool wholeMinutes = !minutesText.empty() && minutesText.find_first_not_of("0123456789") == std::string::npos;
    std::optional<double> seconds = ParseNumber(secondsText);
    // "1:75" is refused because the seconds must stay below 60. The separate test for a minus
    // catches "1:-0", whose value of minus zero is not less than 0.
    if (!wholeMinutes || !seconds || *seconds < 0 || *seconds >= kSecondsPerMinute || secondsText[0] == '-')
        return std::nullopt;
    // "1:35.5" gives 1 * 60 + 35.5 = 95.5.
    return std::atof(minutesText.c_str()) * kSecondsPerMinute + *seconds;
}

ParsedOptions ParseCaptureArguments(const std::vector<std::string>& args)
{
    ParsedOptions parsed;
    // A reference into parsed, so whatever is set through it is already in the value returned.
    CaptureOptions& o = parsed.options;
    bool outGiven = false;
    // Returns a copy of parsed as it stands, so after an error the options may be half filled in
    // and only the message counts.
    auto fail = [&parsed](const std::string& message) {
        parsed.error = message;
        return parsed;
    };
    // Why a mode cannot be chosen now; empty when it can.
    auto modeClash = [&o, &outGiven](const std::string& arg, CaptureMode mode) -> std::string {
        // Tested before the general clash, so a repeated --sheet is called a repeat and not a
        // clash with itself.
        if (o.mode == mode)
            return arg + " given twice";
        if (o.mode != CaptureMode::None)
            return arg + " cannot be combined with " + ModeName(o.mode);
        // Covers --out given before the mode; the --out branch below covers the opposite order.
        if (outGiven && mode != CaptureMode::Still)
            return arg + " cannot be combined with --out";
        return "";
    };

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Ends the parse at once with no error: later arguments are not looked at and the final
        // checks are skipped. A mistake before --help is still reported, since the arguments are
        // read left to right.
        if (arg == "--help" || arg == "-h")
            return o.mode = CaptureMode::Help, parsed;
        if (arg == "--quiet") {
            o.quiet = true;
            continue;
        }
        if (arg == "--run") {
            std::string clash = modeClash(arg, CaptureMode::Run);
            if (!clash.empty())
                return fail(clash);
            o.mode = CaptureMode::Run;
            continue;
        }
        bool takesValue = arg == "--at" || arg == "--out" || arg == "--frames" || arg == "--sheet" ||
                          arg == "--video" || arg == "--fps" || arg == "--from" || arg == "--to";
        if (!takesValue)
            return fail("unknown argument '" + arg + "' (see --help)");
        if (i + 1 >= args.size() || args[i + 1].empty())
            return fail(arg + " needs a value");
        // Steps past the value so the loop does not read it as an argument. It is taken as it is,
        // even with a leading dash, which lets "-5" reach ParseTime.
        const std::string& value = args[++i];

        if (arg == "--fps") {
            std::optional<int> fps = ParseFps(value);
            if (!fps)
                return fail("--fps wants a whole number from 1 to 240, not '" + value + "'");
            o.fps = *fps;
        } else if (arg == "--from" || arg == "--to" || arg == "--at") {
            std::optional<double> time = ParseTime(value);
            if (!time)
                return fail(arg + " wants a time in seconds or minutes:seconds, not '" + value + "'");
            // --fps, --from and --to may be repeated, and the last one wins; modes and --out may
            // not.
            if (arg == "--from") {
                o.from = time;
            } else if (arg == "--to") {
                o.to = time;
            } else {
                std::string clash = modeClash(arg, CaptureMode::Still);
                if (!clash.empty())
                    return fail(clash);
                o.mode = CaptureMode::Still;
                o.at = *time;
            }
        } else if (arg == "--out") {
            if (outGiven)
                return fail("--out given twice");
            outGiven = true;
            // None is let through because the mode may still follow; modeClash then refuses
            // anything but --at.
            if (o.mode != CaptureMode::Still && o.mode != CaptureMode::None)
                return fail(std::string("--out goes with --at, not with ") + ModeName(o.mode));
            o.out = value;
        } else {
            CaptureMode mode = arg == "--frames" ? CaptureMode::Frames
                               : arg == "--sheet" ? CaptureMode::Sheet
                                                  : CaptureMode::Video;
            std::string clash = modeClash(arg, mode);
            if (!clash.empty())
                return fail(clash);
            o.mode = mode;
            o.out = value;
        }
    }

    // From here on the checks need the complete line, as the arguments may come in any order.
    if (o.mode == CaptureMode::None)
        return fail("nothing to do: give --at, --frames, --sheet, --video or --run (see --help)");
    if (o.mode == CaptureMode::Still && !outGiven)
        return fail("--at needs --out FILE.png");
    // A still has a single time and a sheet picks its own, so a range means nothing to either.
    bool ranged = o.mode == CaptureMode::Frames || o.mode == CaptureMode::Video || o.mode == CaptureMode::Run;
    if (!ranged && (o.from || o.to))
        return fail(std::string("--from and --to go with --frames, --video or --run, not with ") + ModeName(o.mode));
    // The end is excluded, so equal times such as --from 10 --to 10 would select nothing.
    if (o.from && o.to && *o.from >= *o.to)
        return fail("--from must come before --to");
    return parsed;
}

std::string CheckTimes(const CaptureOptions& o, double endSeconds)
{
    std::string span = " (the show runs from 0 to " + ShowTime(endSeconds) + " s)";
    // at keeps its default of 0 in other modes, so it is checked only for a still.
    bool still = o.mode == CaptureMode::Still;
    if (still && o.at < 0)
        return "--at " + ShowTime(o.at) + " is before the start of the show" + span;
    if (o.from && *o.from < 0)
        return "--from " + ShowTime(*o.from) + " is before the start of the show" + span;
    if (o.to && *o.to <= 0)
        return "--to " + ShowTime(*o.to) + " leaves nothing to capture" + span;
    // A show of 200 s has nothing on screen at 200, so --at 200 and --from 200 are refused, while
    // --to 200 passes below because the end of a range is excluded.
    if (still && o.at >= endSeconds)
        return "--at " + ShowTime(o.at) + " is after the end of the show" + span;
    if (o.from && *o.from >= endSeconds)
        return "--from " + ShowTime(*o.from) + " is after the end of the show" + span;
    if (o.to && *o.to > endSeconds)
        return "--to " + ShowTime(*o.to) + " is after the end of the show" + span;
    return "";
}
