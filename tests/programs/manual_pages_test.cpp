// The manual pages: groff reads them without a warning, and each documents
// every option its program's --help lists.
// Needs Linux: the manual pages, read with groff.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "programs/vornak/options.h"
#include "programs/capture/options.h"

namespace {

namespace fs = std::filesystem;

const fs::path kManualDir = fs::path(VORNAK_SOURCE_DIR) / "docs" / "man";

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What `command` writes on standard error; `status` is its exit status.
std::string ErrorsOf(const std::string& command, int& status)
{
    fs::path errors = fs::temp_directory_path() / ("vornak-man-" + std::to_string(getpid()) + ".err");
    int raw = std::system((command + " >/dev/null 2>'" + errors.string() + "'").c_str());
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::string text = ReadFile(errors);
    fs::remove(errors);
    return text;
}

// The long options a usage text names ("--av-offset", "--help" ...).
std::set<std::string> OptionsIn(const std::string& usage)
{
    std::set<std::string> options;
    std::regex option("--[a-z][a-z-]*");
    for (auto it = std::sregex_iterator(usage.begin(), usage.end(), option); it != std::sregex_iterator(); ++it)
        options.insert(it->str());
    return options;
}

// An option as roff writes it: every '-' escaped.
std::string InRoff(const std::string& option)
{
    std::string text;
    for (char c : option)
        text += c == '-' ? std::string("\\-") : std::string(1, c);
    return text;
}

struct Page {
    const char* file;
    const char* title;  // the .TH line's name and section
    const char* usage;  // the program's --help
};

const Page kPages[] = {
    {"vornak.6", ".TH VORNAK 6 ", kShowUsage},
    {"vornak-capture.1", ".TH VORNAK-CAPTURE 1 ", kCaptureUsage},
};

TEST(ManualPages, GroffReadsThemWithoutAWarning)
{
    for (const Page& page : kPages) {
        fs::path path = kManualDir / page.file;
        ASSERT_TRUE(fs::is_regular_file(path)) << path;
        int status = -1;
        std::string errors = ErrorsOf("groff -ww -z -t -man '" + path.string() + "'", status);
        EXPECT_EQ(status, 0) << page.file;
        EXPECT_EQ(errors, "") << page.file;
    }
}

TEST(ManualPages, NameTheirProgramAndSection)
{
    for (const Page& page : kPages) {
        std::string text = ReadFile(kManualDir / page.file);
        EXPECT_NE(text.find(std::string("\n") + page.title), std::string::npos) << page.file;
        for (const char* section : {"\n.SH NAME\n", "\n.SH SYNOPSIS\n", "\n.SH DESCRIPTION\n", "\n.SH EXIT STATUS\n"})
            EXPECT_NE(text.find(section), std::string::npos) << page.file << ": " << section;
    }
}

TEST(ManualPages, DocumentEveryOptionOfTheirProgram)
{
    for (const Page& page : kPages) {
        std::string text = ReadFile(kManualDir / page.file);
        std::set<std::string> options = OptionsIn(page.usage);
        EXPECT_GE(options.size(), 3u) << page.file;
        for (const std::string& option : options)
            EXPECT_NE(text.find(InRoff(option)), std::string::npos) << page.file << " lacks " << option;
    }
}

// The show's page also names every key and variable its --help names.
TEST(ManualPages, ShowPageNamesTheKeysAndTheEnvironment)
{
    std::string text = ReadFile(kManualDir / "vornak.6");
    for (const char* word : {"Escape", "Space", "Return", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "VORNAK_AUDIO",
                             "VORNAK_AV_OFFSET"}) {
        EXPECT_NE(std::string(kShowUsage).find(word), std::string::npos) << word;
        EXPECT_NE(text.find(word), std::string::npos) << word;
    }
}

}  // namespace
