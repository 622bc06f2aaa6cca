// Which of SDL's audio drivers the SDL output asks for on Linux: the sound
// servers' alone where ALSA lists no card (ALSA's driver would start, fail on
// its device and print its library's errors), SDL's own order where a card is
// listed or ALSA has a configuration of the user's, and always the driver the
// user named. The card lists are written as
// the kernel writes /proc/asound/cards.
// Needs Linux: Linux's sound drivers (Windows has the system's one audio path).
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/audio/sdl_audio_drivers.h"
#include "platform/audio/sdl_audio_drivers_linux.h"
#include "support/capture_runs.h"

namespace {

constexpr char kDriverChoice[] = "SDL_AUDIODRIVER";
constexpr char kAlsaConfiguration[] = "ALSA_CONFIG_PATH";

// An environment variable set (or unset) for one case, and put back after it.
class Variable {
public:
    Variable(const char* name, const char* value) : name_(name)
    {
        const char* before = std::getenv(name_);
        if (before != nullptr)
            saved_ = before;
        if (value != nullptr)
            setenv(name_, value, 1);
        else
            unsetenv(name_);
    }
    ~Variable()
    {
        if (saved_)
            setenv(name_, saved_->c_str(), 1);
        else
            unsetenv(name_);
    }
    std::string Now() const
    {
        const char* value = std::getenv(name_);
        return value != nullptr ? value : "(unset)";
    }

private:
    const char* name_;
    std::optional<std::string> saved_;
};

constexpr char kSdlsOwnOrder[] = "";  // set, and empty: as unset
constexpr const char* kNoList = nullptr;  // no file: ALSA's kernel side is not there
constexpr char kNoCards[] = "--- no soundcards ---\n";
constexpr char kOneCard[] =
    " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
    "                      HDA Intel PCH at 0xf7f10000 irq 32\n";
constexpr char kTenthCardOnly[] =
    "10 [Headset        ]: USB-Audio - USB Headset\n"
    "                      Logitech USB Headset at usb-0000:00:14.0-2, full speed\n";
// A description line alone that holds digits, but no card's own line.
constexpr char kDigitsInADescriptionOnly[] = "                      Card at 0xf7f10000 irq 32\n";

TEST(SdlAudioDrivers, SoundServersAloneWithoutACardAndTheUsersChoiceAlwaysKept)
{
    struct Case {
        const char* what;
        const char* cardList;  // the list's text, or kNoList
        const char* chosen;    // SDL_AUDIODRIVER before, or nullptr for unset
        const char* after;
        const char* alsaConfiguration = nullptr;  // ALSA_CONFIG_PATH, or unset
    };
    const Case cases[] = {
        {"no card list, nothing chosen", kNoList, nullptr, "pulseaudio,pipewire"},
        {"no cards, nothing chosen", kNoCards, nullptr, "pulseaudio,pipewire"},
        {"an empty list", "", nullptr, "pulseaudio,pipewire"},
        {"digits in a description line only", kDigitsInADescriptionOnly, nullptr, "pulseaudio,pipewire"},
        {"no cards, an empty choice counts as none", kNoCards, "", "pulseaudio,pipewire"},
        {"a card: SDL's own order", kOneCard, nullptr, "(unset)"},
        {"a card numbered 10: SDL's own order", kTenthCardOnly, nullptr, "(unset)"},
        {"no cards, the user's alsa kept", kNoCards, "alsa", "alsa"},
        {"no card list, the user's dummy kept", kNoList, "dummy", "dummy"},
        {"a card, the user's pipewire kept", kOneCard, "pipewire", "pipewire"},
        {"no cards, ALSA configured by the user: SDL's own order", kNoCards, nullptr, "(unset)", "/etc/my-asound.conf"},
        {"no card list, ALSA configured by the user: SDL's own order", kNoList, nullptr, "(unset)",
         "/etc/my-asound.conf"},
        {"no cards, an empty ALSA configuration counts as none", kNoCards, nullptr, "pulseaudio,pipewire", ""},
    };
    TempDir folder("vornak-audio-drivers");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string list = folder / "cards";
        std::remove(list.c_str());
        if (c.cardList != kNoList)
            WriteBytes(list, c.cardList);
        Variable choice(kDriverChoice, c.chosen);
        Variable alsa(kAlsaConfiguration, c.alsaConfiguration);
        ChooseSdlAudioDriversByCardList(list.c_str());
        EXPECT_EQ(choice.Now(), c.after);
    }
}

// A sound server that never answers: SDL's PulseAudio driver is left out of
// the drivers SDL would choose by itself, and a choice the user made is kept.
TEST(SdlAudioDrivers, PulseAudiosDriverLeftOutOnlyWhereSdlWouldChooseIt)
{
    struct Case {
        const char* what;
        const char* chosen;  // SDL_AUDIODRIVER before, or nullptr for unset
        bool mayTry;
        const char* after;
    };
    const Case cases[] = {
        {"SDL's own order", kSdlsOwnOrder, true, "alsa,sndio,jack,pipewire,dsp"},
        {"unset", nullptr, true, "alsa,sndio,jack,pipewire,dsp"},
        {"the sound servers' drivers without a card", "pulseaudio,pipewire", true, "pipewire"},
        {"the user's pulseaudio kept", "pulseaudio", false, "pulseaudio"},
        {"the user's list kept", "pulseaudio,alsa", false, "pulseaudio,alsa"},
        {"the user's alsa kept", "alsa", false, "alsa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Variable choice(kDriverChoice, c.chosen);
        EXPECT_EQ(SdlMayTryServerDriver(), c.mayTry);
        LeaveOutSdlServerDriver();
        EXPECT_EQ(choice.Now(), c.after);
        EXPECT_FALSE(SdlMayTryServerDriver());
    }
}

// Prepared before the opening thread starts: set where it was not, and a
// choice (or SDL's own order) unchanged.
TEST(SdlAudioDrivers, PreparedChoiceIsSetAndMeansWhatItMeantBefore)
{
    const struct {
        const char* chosen;
        const char* after;
    } cases[] = {{nullptr, kSdlsOwnOrder}, {kSdlsOwnOrder, kSdlsOwnOrder}, {"alsa", "alsa"}};
    for (const auto& c : cases) {
        Variable choice(kDriverChoice, c.chosen);
        PrepareSdlAudioDriverChoice();
        EXPECT_EQ(choice.Now(), c.after);
    }
}

}  // namespace
