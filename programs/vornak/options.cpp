/*
 * Reads the show's arguments in one left-to-right pass, and the offset from either the command
 * line or the environment. Both sources go through ParseAvOffsetMs, so they accept the same
 * numbers. Errors come back as text, and the first one ends the reading. Because an offset from
 * the arguments blocks the one from the environment, ParseShowArguments has to run before
 * TakeAvOffsetFromEnvironment on the same options.
 */
#include "programs/vornak/options.h"

namespace {

// Enough digits for every offset in range, few enough that no sum overflows.
constexpr size_t kMaxOffsetDigits = 5;
constexpr char kAvOffset[] = "--av-offset";

bool IsDisplayArgument(const std::string& arg)
{
    return arg == "--window" || arg == "--fullscreen";
}

const char* DisplayArgument(ShowDisplay display)
{
    return display == ShowDisplay::Window ? "--window" : "--fullscreen";
}

// "--av-offset=120" carries its value in the same argument.
bool IsJoinedAvOffset(const std::string& arg)
{
    // A backward search from position 0 can match only at the start, so this is a prefix test; a
    // bare --av-offset has no '=' and does not match.
    return arg.rfind(std::string(kAvOffset) + "=", 0) == 0;
}

std::string AvOffsetRangeMessage(const std::string& value)
{
    return std::string(kAvOffset) + " wants a whole number of milliseconds from " + std::to_string(kMinAvOffsetMs) +
           " to " + std::to_string(kMaxAvOffsetMs) + ", not '" + value + "'";
}

}  // namespace

const char kShowUsage[] =
    "Usage: vornak [--fullscreen | --window] [--av-offset MS]\n"
    "       vornak --help | --version\n"
    "Plays VORNAK, a cartoon music video: fifteen scenes drawn in step with its\n"
    "track, four and a half minutes long.\n"
    "\n"
    "Keys:\n"
    "  Escape   ends the show\n"
    "  Space    skips to the next scene (while held, one scene per frame)\n"
    "  Return   writes the scene and the music time on standard error\n"
    "\n"
    "Options:\n"
    "  --fullscreen    full screen, the picture scaled to the screen (the default)\n"
    "  --window        an 800 x 600 window instead of full screen\n"
    "  --av-offset MS  show the picture MS milliseconds later than the sound is\n"
    "                  heard (negative: earlier), -3000 to 3000; for a sound path\n"
    "                  whose delay the system reports wrongly\n"
    "  --help          this text\n"
    "  --version       the version and the versions of the libraries in use\n"
    "\n"
    "Environment:\n"
    "  SDL_VIDEODRIVER   SDL's video driver (x11, wayland, ...)\n"
    "  SDL_AUDIODRIVER   SDL's audio driver (pulseaudio, pipewire, alsa, ...); when\n"
    "                    set, the sound goes through SDL's device\n"
    "  VORNAK_AUDIO      the audio output instead of the automatic choice: pulse\n"
    "                    (the sound server: PulseAudio or PipeWire's PulseAudio\n"
    "                    layer), sdl (SDL's device) or silent; automatic: pulse,\n"
    "                    else sdl, else silent\n"
    "  VORNAK_AV_OFFSET  the offset of --av-offset, in milliseconds; the option wins\n"
    "\n"
    "Exit status: 0 the show ended or was quit, 1 it could not start (no display,\n"
    "no screen mode), 2 bad arguments.\n";

std::optional<int> ParseAvOffsetMs(const std::string& text)
{
    // One leading sign is skipped: "-120" gives digitsStart 1 and digits 3.
    size_t digitsStart = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    size_t digits = text.size() - digitsStart;
    // Refuses empty text and a lone sign. Leading zeros count as digits, so "00045" is read as 45
    // but "000045" is refused.
    if (digits == 0 || digits > kMaxOffsetDigits)
        return std::nullopt;
    int magnitude = 0;
    for (size_t i = digitsStart; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (text[i] - '0');
    }
    // Reading text[0] is valid here because at least one digit was found above.
    int value = text[0] == '-' ? -magnitude : magnitude;
    if (value < kMinAvOffsetMs || value > kMaxAvOffsetMs)
        return std::nullopt;
    return value;
}

std::string TakeAvOffsetFromEnvironment(const char* value, ShowOptions& options)
{
    // An empty variable is an unset one, as a shell's `VORNAK_AV_OFFSET= vornak` means.
    if (value == nullptr || *value == '\0' || options.avOffsetMs)
        return "";
    // A refused value leaves avOffsetMs unset, which is how the next test tells failure from
    // success.
    options.avOffsetMs = ParseAvOffsetMs(value);
    if (options.avOffsetMs)
        return "";
    return std::string("VORNAK_AV_OFFSET wants a whole number of milliseconds from ") +
           std::to_string(kMinAvOffsetMs) + " to " + std::to_string(kMaxAvOffsetMs) + ", not '" + value + "'";
}

ParsedShowOptions ParseShowArguments(const std::vector<std::string>& args)
{
    ParsedShowOptions parsed;
    ShowOptions& o = parsed.options;
    bool displayGiven = false;
    // Stores the message and returns a copy of parsed, so a failing branch can return in one
    // statement; options read before the error stay in the result.
    auto fail = [&parsed](const std::string& message) {
        parsed.error = message;
        return parsed;
    };

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Errors in earlier arguments still win: "--window --window --help" fails at the second
        // --window, while "--help --window --window" gives the help.
        if (arg == "--help" || arg == "-h") {
            o.action = ShowAction::Help;
            return parsed;
        }
        if (arg == "--version") {
            o.action = ShowAction::Version;
            return parsed;
        }
        if (IsDisplayArgument(arg)) {
            ShowDisplay display = arg == "--window" ? ShowDisplay::Window : ShowDisplay::Fullscreen;
            // The display starts as Fullscreen, so displayGiven is what separates that default
            // from a choice; without it, a single --fullscreen would be reported as given twice.
            if (displayGiven && o.display == display)
                return fail(arg + " given twice");
            if (displayGiven)
                return fail(arg + " cannot be combined with " + DisplayArgument(o.display));
            displayGiven = true;
            o.display = display;
            continue;
        }
        bool joined = IsJoinedAvOffset(arg);
        if (arg != kAvOffset && !joined)
            return fail("unknown argument '" + arg + "' (see --help)");
        if (o.avOffsetMs)
            return fail(std::string(kAvOffset) + " given twice");
        // The separate form takes the next argument whatever it looks like, since a negative
        // offset such as -120 also starts with a dash. So "--av-offset --window" fails with
        // --window as the bad value. The ++i keeps the loop from reading the value again as an
        // argument.
        std::string value;
        if (joined)
            value = arg.substr(arg.find('=') + 1);
        else if (i + 1 < args.size())
            value = args[++i];
        // Reached by "--av-offset=", by --av-offset as the last argument, and by an empty next
        // argument.
        if (value.empty())
            return fail(std::string(kAvOffset) + " needs a value in milliseconds");
        o.avOffsetMs = ParseAvOffsetMs(value);
        if (!o.avOffsetMs)
            return fail(AvOffsetRangeMessage(value));
    }
    return parsed;
}
