// The display on X11 before SDL starts: SDL is asked for its X11 driver alone
// where the session is X11, so that it never goes on to try Wayland; left to
// choose where the session has Wayland or the user chose; and a display no
// server answers on is reported as such, before SDL starts or by SDL's X11
// driver.
// Needs Linux: X11's display (display_win32.cpp stands in on Windows).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "frame/display.h"
#include "frame/frame.h"
#include "harness/x_server.h"

namespace {

// The variables the choice reads, set for the test and put back after it.
class SessionEnvironment {
public:
    SessionEnvironment()
    {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    ~SessionEnvironment()
    {
        for (size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i])
                setenv(kNames[i], saved_[i]->c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
    }

    static constexpr const char* kNames[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"};

private:
    std::vector<std::optional<std::string>> saved_;
};

std::string Value(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "(unset)";
}

TEST(DisplayX11, OnlyAnX11SessionIsAskedForTheX11DriverAndADriverTheUserChoseIsKept)
{
    struct Case {
        const char* what;
        const char* display;
        const char* wayland;
        const char* driver;
        bool chosen;              // ChooseVideoDriver's answer
        const char* driverAfter;  // SDL_VIDEODRIVER once the choice is made
    };
    // The X displays below have no server and the Wayland ones no compositor
    // (the runtime folder has no socket): where the choice is SDL's, it never
    // looks. A Wayland session is not left to SDL, which would take XWayland
    // first: with neither its compositor nor an X server to answer, there is
    // no display; and SDL's wayland driver, which crashes on a compositor it
    // cannot use, is not started on one that does not answer.
    const Case cases[] = {
        {"no display at all", nullptr, nullptr, nullptr, true, "(unset)"},
        {"an empty DISPLAY", "", nullptr, nullptr, true, "(unset)"},
        {"a driver the user chose", ":99999", nullptr, "dummy", true, "dummy"},
        {"Wayland with X beside it, neither answering", ":99999", "wayland-99999", nullptr, false, "(unset)"},
        {"Wayland alone, not answering", nullptr, "wayland-99999", nullptr, false, "(unset)"},
        {"Wayland chosen by the user, not answering", nullptr, "wayland-99999", "wayland", false, "wayland"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SessionEnvironment session;
        setenv("XDG_RUNTIME_DIR", "/tmp", 1);
        if (c.display)
            setenv("DISPLAY", c.display, 1);
        if (c.wayland)
            setenv("WAYLAND_DISPLAY", c.wayland, 1);
        if (c.driver)
            setenv("SDL_VIDEODRIVER", c.driver, 1);
        EXPECT_EQ(ChooseVideoDriver(), c.chosen);
        EXPECT_EQ(Value("SDL_VIDEODRIVER"), c.driverAfter);
        if (!c.chosen) {
            EXPECT_EQ(std::string(SDL_GetError()).rfind("no display to show the picture on (the Wayland compositor", 0), 0u)
                << SDL_GetError();
        }
    }
}

TEST(DisplayX11, AnX11SessionWhoseServerCannotBeReachedSaysSo)
{
    SessionEnvironment session;
    setenv("DISPLAY", ":99999", 1);
    SDL_ClearError();
    EXPECT_FALSE(ChooseVideoDriver());
    EXPECT_STREQ(SDL_GetError(), "no display to show the picture on (the X server :99999 cannot be reached)");
    EXPECT_EQ(Value("SDL_VIDEODRIVER"), "(unset)") << "SDL should not be started on this";
}

// SDL's X11 driver asked for by name (by the user, or by the program in an
// X11 session) cannot connect, as when the X server refuses SDL's connection
// for a moment after the program's own check: the program's line and status
// 1, not SDL's "x11 not available".
TEST(DisplayX11, AnX11DriverThatCannotConnectSaysThereIsNoDisplay)
{
    struct Case {
        const char* display;  // null: unset
        const char* reason;
    };
    for (const Case& c : {Case{":99999", "the X server :99999 cannot be reached"},
                          Case{nullptr, "DISPLAY is not set"}}) {
        EXPECT_EXIT(
            {
                setenv("SDL_VIDEODRIVER", "x11", 1);
                if (c.display != nullptr)
                    setenv("DISPLAY", c.display, 1);
                else
                    unsetenv("DISPLAY");
                FrameStartUp();
            },
            ::testing::ExitedWithCode(1),
            std::string("^Unable to open SDL: no display to show the picture on \\(") + c.reason + "\\)\n$")
            << c.reason;
    }
}

TEST(LiveDisplayX11, AnX11SessionWhoseServerAnswersIsAskedForTheX11Driver)
{
    XServer server;
    ASSERT_TRUE(server.Start()) << "Xvfb did not start";
    SessionEnvironment session;
    setenv("DISPLAY", server.Display().c_str(), 1);
    EXPECT_TRUE(ChooseVideoDriver());
    EXPECT_EQ(Value("SDL_VIDEODRIVER"), "x11");
}

}  // namespace
