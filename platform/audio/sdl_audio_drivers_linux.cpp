// SDL's audio drivers on Linux. SDL tries them in turn and takes the first
// that starts; ALSA's starts without a sound card, then fails to open its
// device, and the ALSA library prints its errors on standard error. Without a
// card only a sound server can play, so SDL is asked for those alone, unless
// ALSA was given a configuration of its own, whose devices need no card (a
// file, a network sink, a plugin). SDL's PulseAudio driver waits half a
// minute for a server that takes the connection and never answers; where the
// server is found so, SDL is asked for its other drivers.
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/audio/sdl_audio_drivers.h"
#include "platform/audio/sdl_audio_drivers_linux.h"

namespace {

constexpr char kDriverChoice[] = "SDL_AUDIODRIVER";
constexpr char kSoundServerDrivers[] = "pulseaudio,pipewire";
constexpr char kSoundServerDriversButPulse[] = "pipewire";
// SDL's own order of its drivers (those it tries unasked), PulseAudio's left out.
constexpr char kDriversButPulse[] = "alsa,sndio,jack,pipewire,dsp";
constexpr char kCardList[] = "/proc/asound/cards";  // ALSA's kernel side
constexpr char kAlsaConfiguration[] = "ALSA_CONFIG_PATH";

// A card's entry starts with its number: " 0 [PCH            ]: HDA-Intel - ...";
// without cards the list reads "--- no soundcards ---".
bool NamesACard(const std::string& line)
{
    const size_t first = line.find_first_not_of(' ');
    return first != std::string::npos && line[first] >= '0' && line[first] <= '9';
}

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

bool ListsASoundCard(const char* cardList)
{
    std::ifstream list(cardList);
    for (std::string line; std::getline(list, line);) {
        if (NamesACard(line))
            return true;
    }
    return false;  // no list: ALSA's kernel side is not there
}

}  // namespace

void ChooseSdlAudioDriversByCardList(const char* cardList)
{
    if (IsSet(kDriverChoice) || IsSet(kAlsaConfiguration) || ListsASoundCard(cardList))
        return;
    setenv(kDriverChoice, kSoundServerDrivers, 1);
}

void PrepareSdlAudioDriverChoice()
{
    if (std::getenv(kDriverChoice) == nullptr)
        setenv(kDriverChoice, "", 1);
}

void ChooseSdlAudioDrivers()
{
    ChooseSdlAudioDriversByCardList(kCardList);
}

bool SdlMayTryServerDriver()
{
    return !IsSet(kDriverChoice) || std::string(std::getenv(kDriverChoice)) == kSoundServerDrivers;
}

void LeaveOutSdlServerDriver()
{
    if (!IsSet(kDriverChoice))
        setenv(kDriverChoice, kDriversButPulse, 1);
    else if (std::string(std::getenv(kDriverChoice)) == kSoundServerDrivers)
        setenv(kDriverChoice, kSoundServerDriversButPulse, 1);
}
