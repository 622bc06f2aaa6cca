// The desktop's output: the sound server's own, SDL's device, or the silent
// sink, as the environment asks or as they open.
#include <cstdlib>
#include <cstring>

#include "platform/audio/output.h"
#include "platform/audio/sdl_audio_drivers.h"
#include "platform/debug_print.h"

namespace {

enum class Wanted { Automatic, Server, Sdl, Silent };

// VORNAK_AUDIO; a name it does not know is said once and left aside.
Wanted WantedOutput()
{
    const char* name = std::getenv("VORNAK_AUDIO");
    if (name == nullptr || *name == '\0')
        return Wanted::Automatic;
    static const struct {
        const char* name;
        Wanted output;
    } kNames[] = {{"pulse", Wanted::Server}, {"sdl", Wanted::Sdl}, {"silent", Wanted::Silent}};
    for (const auto& known : kNames) {
        if (std::strcmp(name, known.name) == 0)
            return known.output;
    }
    DebugPrint("VORNAK_AUDIO names no output: \"%s\" (pulse, sdl or silent); choosing one\n", name);
    return Wanted::Automatic;
}

// Whoever names one of SDL's audio drivers wants it.
bool SdlDriverAsked()
{
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    return driver != nullptr && *driver != '\0';
}

std::unique_ptr<AudioOutput> OpenServerOutput(int rate, AudioFill fill, void* context, OutputOpening& opening)
{
#ifdef VORNAK_PULSE_OUTPUT
    return OpenPulseOutput(rate, fill, context, opening);
#else
    (void)rate, (void)fill, (void)context, (void)opening;
    return nullptr;
#endif
}

// SDL's driver of the sound server's protocol waits half a minute for a
// server that takes the connection and never answers: where SDL would try
// it, the server is asked first (unless the server's own output just did).
void KeepSdlFromASilentServer(OutputOpening& opening)
{
#ifdef VORNAK_PULSE_OUTPUT
    if (!opening.serverSilent && SdlMayTryServerDriver())
        opening.serverSilent = SoundServerSilent(opening);
#endif
    if (opening.serverSilent)
        LeaveOutSdlServerDriver();
}

// SDL's device; the silent sink where SDL's driver plays to no one.
std::unique_ptr<AudioOutput> OpenDeviceOutput(int rate, AudioFill fill, void* context, OutputOpening& opening)
{
    ChooseSdlAudioDrivers();
    KeepSdlFromASilentServer(opening);
    if (opening.GivenUp())
        return nullptr;
    bool playsToNoOne = false;
    if (auto sdl = OpenSdlOutput(rate, fill, context, &playsToNoOne))
        return sdl;
    if (playsToNoOne)
        return OpenSilentSink(rate, fill, context);
    return nullptr;
}

}  // namespace

std::unique_ptr<AudioOutput> OpenSystemOutput(int rate, AudioFill fill, void* context, OutputOpening& opening)
{
    const Wanted wanted = WantedOutput();
    if (wanted == Wanted::Silent)
        return OpenSilentSink(rate, fill, context);
    if (wanted == Wanted::Server || (wanted == Wanted::Automatic && !SdlDriverAsked())) {
        if (auto server = OpenServerOutput(rate, fill, context, opening))
            return server;
    }
    if (wanted == Wanted::Server || opening.GivenUp())
        return nullptr;
    return OpenDeviceOutput(rate, fill, context, opening);
}
