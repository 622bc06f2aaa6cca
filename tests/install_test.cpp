// The install rules: `cmake --install` into a scratch prefix puts both programs
// in bin/, a desktop entry in share/applications and the icon in the hicolor
// theme's folder for its size.
#include <gtest/gtest.h>

#include <SDL_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class InstallTest : public testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/vornak-install-test-XXXXXX";
        prefix_ = mkdtemp(name);
        fs::path build = fs::path(VORNAK_BINARY).parent_path();
        std::string command = "cmake --install '" + build.string() + "' --prefix '" + prefix_.string() + "' >/dev/null";
        int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    }
    void TearDown() override { fs::remove_all(prefix_); }

    fs::path prefix_;
};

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
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
    for (const char* line : {"\nType=Application\n", "\nName=VORNAK\n", "\nExec=vornak\n", "\nIcon=vornak\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    size_t categories = text.find("\nCategories=");
    ASSERT_NE(categories, std::string::npos);
    std::string list = text.substr(categories + 12, text.find('\n', categories + 1) - categories - 12);
    EXPECT_NE((";" + list).find(";AudioVideo;"), std::string::npos) << list;
}

TEST_F(InstallTest, PutsTheIconInTheFolderOfItsSize)
{
    fs::path source = fs::path(VORNAK_SOURCE_DIR) / "resources" / "images" / "vornak.png";
    if (!fs::exists(source))
        GTEST_SKIP() << "the desktop icon has not been drawn yet";
    SDL_Surface* icon = IMG_Load(source.c_str());
    ASSERT_NE(icon, nullptr);
    std::string size = std::to_string(icon->w) + "x" + std::to_string(icon->h);
    SDL_FreeSurface(icon);
    fs::path installed = prefix_ / "share" / "icons" / "hicolor" / size / "apps" / "vornak.png";
    ASSERT_TRUE(fs::is_regular_file(installed)) << installed;
    EXPECT_EQ(ReadText(installed), ReadText(source));
}

}  // namespace
