// The show's command line: the parser's table of good and bad arguments, the
// texts of --help and --version, and the program's own exits.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "programs/vornak/command_line.h"
#include "programs/vornak/options.h"
#include "programs/vornak/version.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// The command line is tested in three layers. Tables of arguments go straight to
// ParseShowArguments; Handle calls HandleShowArguments with temporary files as its streams and a
// chosen value for the variable; RunProgram starts the built program through a shell and collects
// its exit status and output. Messages are compared as whole texts in each layer, so a change of
// wording has to be made in the tables here as well.
struct GoodCase {
    Args args;
    ShowAction action;
    ShowDisplay display;
    // Empty when no offset was given, which differs from 0: "--av-offset -0" expects 0, "--window"
    // alone expects nothing.
    std::optional<int> avOffsetMs;
};

// The command line as a test's message shows it.
std::string Shown(const Args& args)
{
    // The quotes make empty and blank arguments visible: "--av-offset" with " 5" is shown as {
    // '--av-offset' ' 5' }.
    std::string text = "{";
    for (const std::string& arg : args)
        text += " '" + arg + "'";
    return text + " }";
}

constexpr ShowAction kPlay = ShowAction::Play;
constexpr ShowDisplay kFull = ShowDisplay::Fullscreen;
constexpr ShowDisplay kWindow = ShowDisplay::Window;

// Both ends of the range belong to it: 3000 and -3000 pass here, while 3001 and -3001 are in
// kBadCases. Leading zeros do not change the base, so 007 is 7, and without a display option the
// result is Fullscreen.
const GoodCase kGoodCases[] = {
    {{}, kPlay, kFull, std::nullopt},
    {{"--fullscreen"}, kPlay, kFull, std::nullopt},
    {{"--window"}, kPlay, kWindow, std::nullopt},
    {{"--av-offset", "120"}, kPlay, kFull, 120},
    {{"--av-offset", "-250"}, kPlay, kFull, -250},
    {{"--av-offset", "+40"}, kPlay, kFull, 40},
    {{"--av-offset", "-0"}, kPlay, kFull, 0},
    {{"--av-offset", "007"}, kPlay, kFull, 7},
    {{"--av-offset=-75"}, kPlay, kFull, -75},
    {{"--av-offset", "3000"}, kPlay, kFull, 3000},
    {{"--av-offset", "-3000"}, kPlay, kFull, -3000},
    {{"--window", "--av-offset", "15"}, kPlay, kWindow, 15},
    {{"--av-offset", "15", "--fullscreen"}, kPlay, kFull, 15},
    {{"--help"}, ShowAction::Help, kFull, std::nullopt},
    {{"-h"}, ShowAction::Help, kFull, std::nullopt},
    {{"--version"}, ShowAction::Version, kFull, std::nullopt},
    // What follows --help or --version is not read.
    {{"--window", "--help", "--bogus"}, ShowAction::Help, kWindow, std::nullopt},
    {{"--version", "--av-offset", "x"}, ShowAction::Version, kFull, std::nullopt},
};

TEST(ShowOptions, ReadsEveryGoodCommandLine)
{
    for (const GoodCase& c : kGoodCases) {
        ParsedShowOptions parsed = ParseShowArguments(c.args);
        // An empty error is the sign of success; the options are compared after it.
        EXPECT_EQ(parsed.error, "") << Shown(c.args);
        EXPECT_EQ(parsed.options.action, c.action) << Shown(c.args);
        EXPECT_EQ(parsed.options.display, c.display) << Shown(c.args);
        EXPECT_EQ(parsed.options.avOffsetMs, c.avOffsetMs) << Shown(c.args);
    }
}

struct BadCase {
    Args args;
    // Either the whole message or, when it begins with a quote, only the refused value, which then
    // follows kRange.
    const char* error;
};

// Ends in a space, ready for the quoted value; the program's own test puts "vornak: " in front of
// it.
const char kRange[] = "--av-offset wants a whole number of milliseconds from -3000 to 3000, not ";

// Arguments are read from left to right and the first fault is reported: "--bogus --help" is an
// error, while "--help" placed first would end the reading. Both spellings of --av-offset count as
// one option, so "--av-offset=5 --av-offset 6" gives it twice. The value 99999999999 does not fit
// a 32-bit int and must be refused, not wrapped into the range.
const BadCase kBadCases[] = {
    {{"--bogus"}, "unknown argument '--bogus' (see --help)"},
    {{"window"}, "unknown argument 'window' (see --help)"},
    {{"--Window"}, "unknown argument '--Window' (see --help)"},
    {{"-w"}, "unknown argument '-w' (see --help)"},
    {{""}, "unknown argument '' (see --help)"},
    {{"--"}, "unknown argument '--' (see --help)"},
    {{"--window="}, "unknown argument '--window=' (see --help)"},
    {{"--av-offsets", "5"}, "unknown argument '--av-offsets' (see --help)"},
    {{"--bogus", "--help"}, "unknown argument '--bogus' (see --help)"},
    {{"--window", "--window"}, "--window given twice"},
    {{"--fullscreen", "--fullscreen"}, "--fullscreen given twice"},
    {{"--window", "--fullscreen"}, "--fullscreen cannot be combined with --window"},
    {{"--fullscreen", "--window"}, "--window cannot be combined with --fullscreen"},
    {{"--av-offset"}, "--av-offset needs a value in milliseconds"},
    {{"--av-offset", ""}, "--av-offset needs a value in milliseconds"},
    {{"--av-offset="}, "--av-offset needs a value in milliseconds"},
    {{"--av-offset", "5", "--av-offset", "5"}, "--av-offset given twice"},
    {{"--av-offset=5", "--av-offset", "6"}, "--av-offset given twice"},
    {{"--av-offset", "3001"}, "'3001'"},
    {{"--av-offset", "-3001"}, "'-3001'"},
    {{"--av-offset", "99999999999"}, "'99999999999'"},
    {{"--av-offset", "12.5"}, "'12.5'"},
    {{"--av-offset", "1e3"}, "'1e3'"},
    {{"--av-offset", "0x10"}, "'0x10'"},
    {{"--av-offset", " 5"}, "' 5'"},
    {{"--av-offset", "5 "}, "'5 '"},
    {{"--av-offset", "-"}, "'-'"},
    {{"--av-offset", "+-5"}, "'+-5'"},
    {{"--av-offset", "ms"}, "'ms'"},
    // An option where the value belongs is a wrong value, not the option.
    {{"--av-offset", "--window"}, "'--window'"},
    {{"--av-offset", "--help"}, "'--help'"},
};

TEST(ShowOptions, RejectsEveryBadCommandLineWithOneLine)
{
    for (const BadCase& c : kBadCases) {
        ParsedShowOptions parsed = ParseShowArguments(c.args);
        // "'3001'" becomes the range sentence ending in "not '3001'"; "--window given twice" does
        // not begin with a quote and is compared as it stands.
        std::string expected = c.error[0] == '\'' ? kRange + std::string(c.error) : c.error;
        EXPECT_EQ(parsed.error, expected) << Shown(c.args);
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << Shown(c.args);
    }
}

// A stream on a temporary file, read back as text.
class TextFile {
public:
    TextFile() : file_(std::tmpfile()) {}
    // A tmpfile has no name to clean up: closing it also deletes it.
    ~TextFile() { std::fclose(file_); }
    FILE* get() { return file_; }
    std::string Text()
    {
        // C requires a flush or a repositioning between writing to a stream and reading from it;
        // the rewind also makes the reading start at the first byte.
        std::fflush(file_);
        std::rewind(file_);
        std::string text;
        // The character is kept as an int so that a byte of value 255 is not taken for EOF.
        for (int c; (c = std::fgetc(file_)) != EOF;)
            text += static_cast<char>(c);
        return text;
    }

private:
    FILE* file_;
};

struct Answer {
    // Empty when the show should go on and play; otherwise the status to exit with, such as 0
    // after --help or 2 after a bad argument.
    std::optional<int> status;
    std::string out, err;
    ShowOptions options;
};

// `avOffsetVariable`: VORNAK_AV_OFFSET's value, null when unset.
Answer Handle(const Args& args, const char* avOffsetVariable = nullptr)
{
    TextFile out, err;
    Answer answer;
    answer.status = HandleShowArguments(args, answer.options, out.get(), err.get(), avOffsetVariable);
    // Both texts are copied out before the return, since the files close when this function ends.
    answer.out = out.Text();
    answer.err = err.Text();
    return answer;
}

TEST(ShowCommandLine, PlaysWithTheOptionsWhenNothingElseIsAsked)
{
    Answer answer = Handle({"--window", "--av-offset", "-40"});
    EXPECT_EQ(answer.status, std::nullopt);
    EXPECT_EQ(answer.out + answer.err, "");
    EXPECT_EQ(answer.options.display, ShowDisplay::Window);
    EXPECT_EQ(answer.options.avOffsetMs, -40);
}

TEST(ShowCommandLine, BadArgumentsEndWithStatusTwoAndOneLineOnStandardError)
{
    // --window is good, so the message names --frames, and the "x" after it is never reached.
    Answer answer = Handle({"--window", "--frames", "x"});
    EXPECT_EQ(answer.status, 2);
    EXPECT_EQ(answer.out, "");
    EXPECT_EQ(answer.err, "vornak: unknown argument '--frames' (see --help)\n");
}

// The offset from the option and from VORNAK_AV_OFFSET: the option wins,
// and the variable is then not read; an empty variable is an unset one.
TEST(ShowCommandLine, TheOffsetOptionWinsOverTheVariable)
{
    struct Case {
        Args args;
        const char* variable;  // null: unset
        std::optional<int> status;
        std::optional<int> avOffsetMs;
        // Null: only the status is checked. Empty: nothing may be written. Otherwise it is the end
        // of the line, after kVariableRange.
        const char* err;
    };
    const std::string kVariableRange = "vornak: VORNAK_AV_OFFSET wants a whole number of milliseconds from -3000 to 3000, not ";
    // "soon" is refused with status 2 on its own but does no harm beside "--av-offset -40" or
    // --help. A single space is not an empty value, so it is refused too.
    const Case cases[] = {
        {{}, nullptr, std::nullopt, std::nullopt, ""},
        {{}, "250", std::nullopt, 250, ""},
        {{}, "-3000", std::nullopt, -3000, ""},
        {{}, "", std::nullopt, std::nullopt, ""},
        {{"--av-offset", "-40"}, nullptr, std::nullopt, -40, ""},
        {{"--av-offset", "-40"}, "250", std::nullopt, -40, ""},
        {{"--av-offset=0"}, "250", std::nullopt, 0, ""},
        {{"--av-offset", "-40"}, "soon", std::nullopt, -40, ""},
        {{"--av-offset", "-40"}, "", std::nullopt, -40, ""},
        {{"--window"}, "250", std::nullopt, 250, ""},
        {{}, "soon", 2, std::nullopt, "'soon'\n"},
        {{}, "3001", 2, std::nullopt, "'3001'\n"},
        {{}, " ", 2, std::nullopt, "' '\n"},
        {{"--help"}, "soon", 0, std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        const std::string shown = Shown(c.args) + " VORNAK_AV_OFFSET=" + (c.variable ? c.variable : "(unset)");
        Answer answer = Handle(c.args, c.variable);
        EXPECT_EQ(answer.status, c.status) << shown;
        // The --help row stops here: its status 0 already shows that the bad variable was not an
        // error.
        if (c.err == nullptr)
            continue;
        EXPECT_EQ(answer.err, *c.err == '\0' ? "" : kVariableRange + c.err) << shown;
        // The offset matters only when the show goes on to play; after an exit status it is not
        // compared.
        if (!c.status) {
            EXPECT_EQ(answer.options.avOffsetMs, c.avOffsetMs) << shown;
        }
    }
}

TEST(ShowCommandLine, HelpNamesEveryOptionKeyVariableAndStatus)
{
    Answer answer = Handle({"--help"});
    EXPECT_EQ(answer.status, 0);
    EXPECT_EQ(answer.err, "");
    // rfind from position 0 can match only at the start, so this asks for the text to begin with
    // the usage line.
    EXPECT_EQ(answer.out.rfind("Usage: vornak ", 0), 0u) << answer.out;
    for (const char* word : {"--fullscreen", "--window", "--av-offset MS", "--help", "--version", "Escape", "Space",
                             "Return", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "VORNAK_AUDIO", "VORNAK_AV_OFFSET",
                             "Exit status: 0", " 1 ", " 2 bad arguments"})
        EXPECT_NE(answer.out.find(word), std::string::npos) << word;
    // Fits a terminal of 80 columns.
    std::istringstream lines(answer.out);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 79u) << line;
}

TEST(ShowVersion, NamesTheProgramAndEachLibrary)
{
    // The three made-up versions differ, so swapped fields would show. The name "SDL" is added by
    // VersionText, while the other two strings bring their own library names.
    EXPECT_EQ(VersionText({"1.2.3", "SDL_image 4.5.6", "Xiph.Org libVorbis 7.8.9"}),
              "vornak " VORNAK_VERSION "\nLibraries: SDL 1.2.3, SDL_image 4.5.6, Xiph.Org libVorbis 7.8.9\n");
}

// The versions reported at run time are those of the libraries installed
// here, which the build found through pkg-config.
TEST(ShowVersion, ReportsTheInstalledLibraries)
{
    LibraryVersions linked = LinkedLibraryVersions();
    // The PNG decoder's text must match whole, the Vorbis text needs only to contain its version,
    // and SDL is held to the 1.2 series alone.
    EXPECT_EQ(linked.pngDecoder, VORNAK_TEST_PNG_DECODER);
    EXPECT_NE(linked.vorbis.find(VORNAK_TEST_VORBIS_VERSION), std::string::npos) << linked.vorbis;
    EXPECT_EQ(linked.sdl.rfind("1.2.", 0), 0u) << linked.sdl;

    Answer answer = Handle({"--version"});
    EXPECT_EQ(answer.status, 0);
    EXPECT_EQ(answer.err, "");
    EXPECT_EQ(answer.out, VersionText(linked));
}

// The program itself, without a display: each of these ends before the show
// would start (a show that started would fail with status 1 here).
struct ProgramRun {
    int status = -1;
    std::string out, err;
};

// A file that cannot be opened reads as an empty text, so a missing one is not told apart from an
// empty one.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The program without a display (SDL's X11 driver with no DISPLAY), with
// `environment` entries (NAME=VALUE, as a shell reads them) set.
ProgramRun RunProgram(const std::string& arguments, const std::string& environment = "")
{
    // The process id keeps test processes running at the same time apart; the runs within one
    // process follow each other and can reuse the name.
    fs::path dir = fs::temp_directory_path() / ("vornak-options-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // The caller's own display and offset settings are removed first and the given entries set
    // after them, so a variable exported in the developer's shell cannot change a result. The
    // arguments are left unquoted for the shell to split into words, and standard input is empty.
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u VORNAK_AV_OFFSET SDL_VIDEODRIVER=x11 " + environment +
                          " '" + std::string(VORNAK_BINARY) + "' " + arguments + " >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() +
                          "' </dev/null";
    int status = std::system(command.c_str());
    ProgramRun run;
    // A program ended by a signal has no exit status and gives -1, a value none of these tests
    // expects.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFile(dir / "out");
    run.err = ReadFile(dir / "err");
    // Only after both files have been read, since this deletes them.
    fs::remove_all(dir);
    return run;
}

TEST(ShowProgram, AnswersItsOptionsWithoutADisplay)
{
#ifdef _WIN32
    GTEST_SKIP() << "runs the program through a POSIX shell; the live tests run it on Windows";
#endif
    ProgramRun version = RunProgram("--version");
    EXPECT_EQ(version.status, 0) << version.err;
    // The expected text is built from the libraries this test itself runs with, so the program has
    // to use the same versions.
    EXPECT_EQ(version.out, VersionText(LinkedLibraryVersions()));
    EXPECT_EQ(version.err, "");

    ProgramRun help = RunProgram("--help");
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.out, kShowUsage);

    ProgramRun bad = RunProgram("--fullscreen --av-offset 5000");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, std::string("vornak: ") + kRange + "'5000'\n");
}

// VORNAK_AV_OFFSET as the program reads it: a bad one ends it with status 2
// unless the option is given; an empty one is unset. Either way past the
// command line, the program finds no display.
TEST(ShowProgram, ReadsTheOffsetVariableUnlessTheOptionIsGiven)
{
#ifdef _WIN32
    GTEST_SKIP() << "runs the program through a POSIX shell";
#endif
    // Ending with this message and status 1 proves that the command line was accepted and the
    // program went on to open the display.
    const std::string noDisplay = "Unable to open SDL: no display to show the picture on (DISPLAY is not set)\n";
    ProgramRun bad = RunProgram("--window", "VORNAK_AV_OFFSET=soon");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err,
              "vornak: VORNAK_AV_OFFSET wants a whole number of milliseconds from -3000 to 3000, not 'soon'\n");
    ProgramRun optionGiven = RunProgram("--window --av-offset 20", "VORNAK_AV_OFFSET=soon");
    EXPECT_EQ(optionGiven.status, 1);
    EXPECT_EQ(optionGiven.err, noDisplay);
    // Here the variable is set but empty, unlike in the other runs without an entry, where env has
    // removed it.
    ProgramRun empty = RunProgram("--window", "VORNAK_AV_OFFSET=");
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, noDisplay);
}

}  // namespace
