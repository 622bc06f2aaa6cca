// The install rules: `cmake --install` into a scratch prefix puts both programs
// in bin/, a desktop entry in share/applications, the icon in the hicolor
// theme's folder for its size and the scalable one beside it, the manual pages,
// the AppStream entry and the copyright file.
// Needs Linux: the installed files and the Debian package.
#include <gtest/gtest.h>

#include <SDL_image.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each test gets its own complete install: SetUp runs cmake's install step into a new scratch
// folder, the test body only looks under prefix_, and TearDown deletes the tree. Tests therefore
// share no files and can run in any order.
class InstallTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the unique folder name over the X's, so this has to be a writable array
        // and not a pointer to a literal.
        char name[] = "/tmp/vornak-install-test-XXXXXX";
        prefix_ = mkdtemp(name);
        // The folder that holds the built program is taken as the build tree to install from.
        fs::path build = fs::path(VORNAK_BINARY).parent_path();
        std::string command = "cmake --install '" + build.string() + "' --prefix '" + prefix_.string() + "' >/dev/null";
        int status = std::system(command.c_str());
        // std::system returns a wait status, so the exit code counts only after a normal exit. A
        // fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    }
    void TearDown() override { fs::remove_all(prefix_); }

    fs::path prefix_;
};

// Gives the whole file as bytes, or an empty string when it cannot be opened; the tests check that
// an installed file is there before they compare its text.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(InstallTest, PutsBothProgramsInBin)
{
    for (const char* program : {"vornak", "vornak-capture"}) {
        fs::path path = prefix_ / "bin" / program;
        EXPECT_TRUE(fs::is_regular_file(path)) << path;
        EXPECT_EQ(access(path.c_str(), X_OK), 0) << path;
    }
    // The installed tool carries everything it needs: it runs from anywhere.
    std::string help = "'" + (prefix_ / "bin" / "vornak-capture").string() + "' --help >/dev/null";
    EXPECT_EQ(std::system(help.c_str()), 0);
}

TEST_F(InstallTest, PutsADesktopEntryInShare)
{
    fs::path entry = prefix_ / "share" / "applications" / "vornak.desktop";
    ASSERT_TRUE(fs::is_regular_file(entry));
    std::string text = ReadText(entry);
    // With a start position of 0, rfind can match only at the very beginning, so this is a "starts
    // with" check.
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
    // The newlines at both ends make each a whole-line match: "Exec=vornak --window" would not
    // pass for "Exec=vornak".
    for (const char* line : {"\nType=Application\n", "\nName=VORNAK\n", "\nExec=vornak\n", "\nIcon=vornak\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    size_t categories = text.find("\nCategories=");
    ASSERT_NE(categories, std::string::npos);
    // 12 is the length of "\nCategories=". With the match at 50 and the line's end at 73, the
    // value starts at 62 and is 73 - 50 - 12 = 11 characters long, as "AudioVideo;" is.
    std::string list = text.substr(categories + 12, text.find('\n', categories + 1) - categories - 12);
    // The added semicolon lets the first category match like the later ones, and a longer name
    // such as "AudioVideoEditing" does not count.
    EXPECT_NE((";" + list).find(";AudioVideo;"), std::string::npos) << list;
}

TEST_F(InstallTest, PutsTheIconInTheFolderOfItsSize)
{
    fs::path source = fs::path(VORNAK_SOURCE_DIR) / "resources" / "images" / "vornak.png";
    if (!fs::exists(source))
        GTEST_SKIP() << "the desktop icon has not been drawn yet";
    SDL_Surface* icon = IMG_Load(source.c_str());
    ASSERT_NE(icon, nullptr);
    // The folder name comes from the image's real size, so a 256 by 256 icon is looked for in
    // "256x256".
    std::string size = std::to_string(icon->w) + "x" + std::to_string(icon->h);
    SDL_FreeSurface(icon);
    fs::path installed = prefix_ / "share" / "icons" / "hicolor" / size / "apps" / "vornak.png";
    ASSERT_TRUE(fs::is_regular_file(installed)) << installed;
    EXPECT_EQ(ReadText(installed), ReadText(source));
}

// The text of a gzip-compressed file; empty when it cannot be read.
std::string ReadCompressed(const fs::path& path)
{
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr)
        return "";
    std::string text;
    char buffer[4096];
    // gzread returns 0 at the end and a negative number on an error, and both end the loop. A
    // 10000-byte page arrives as 4096, 4096 and 1808 bytes.
    for (int n; (n = gzread(file, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    gzclose(file);
    return text;
}

TEST_F(InstallTest, PutsEachManualPageInItsSection)
{
    for (const char* page : {"man6/vornak.6", "man1/vornak-capture.1"}) {
        fs::path installed = prefix_ / "share" / "man" / (std::string(page) + ".gz");
        ASSERT_TRUE(fs::is_regular_file(installed)) << installed;
        // The source pages lie in one folder without sections: "man6/vornak.6" is compared with
        // docs/man/vornak.6.
        fs::path source = fs::path(VORNAK_SOURCE_DIR) / "docs" / "man" / fs::path(page).filename();
        EXPECT_EQ(ReadCompressed(installed), ReadText(source)) << page;
    }
}

TEST_F(InstallTest, PutsTheScalableIconBesideTheSizedOne)
{
    fs::path installed = prefix_ / "share" / "icons" / "hicolor" / "scalable" / "apps" / "vornak.svg";
    ASSERT_TRUE(fs::is_regular_file(installed));
    EXPECT_EQ(ReadText(installed), ReadText(fs::path(VORNAK_SOURCE_DIR) / "resources" / "art" / "icon.svg"));
}

TEST_F(InstallTest, PutsTheCopyrightFileInTheDocumentation)
{
    fs::path installed = prefix_ / "share" / "doc" / "vornak" / "copyright";
    ASSERT_TRUE(fs::is_regular_file(installed));
    EXPECT_EQ(ReadText(installed).rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
}

// The entry names the program's launcher and version; appstreamcli's verdict on
// it is a test of the package.
TEST_F(InstallTest, PutsTheAppStreamEntryInMetainfo)
{
    std::vector<fs::path> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(prefix_ / "share" / "metainfo"))
        entries.push_back(entry.path());
    ASSERT_EQ(entries.size(), 1u);
    std::string name = entries[0].filename().string();
    const std::string suffix = ".metainfo.xml";
    // Checked first because the sizes are unsigned: for a shorter name the subtraction below would
    // wrap round.
    ASSERT_GT(name.size(), suffix.size());
    ASSERT_EQ(name.substr(name.size() - suffix.size()), suffix);
    // The file name without its suffix must be the id that the entry itself declares.
    std::string id = name.substr(0, name.size() - suffix.size());
    std::string text = ReadText(entries[0]);
    EXPECT_NE(text.find("<id>" + id + "</id>"), std::string::npos) << text;
    EXPECT_NE(text.find("<launchable type=\"desktop-id\">vornak.desktop</launchable>"), std::string::npos);
    // The version is joined in as a string literal, and the closing quote keeps 1.2 from matching
    // 1.2.1.
    EXPECT_NE(text.find("<release version=\"" VORNAK_VERSION "\""), std::string::npos);
    EXPECT_EQ(text.find('@'), std::string::npos) << "a placeholder was left unfilled";
}

}  // namespace
