// SDL's audio drivers elsewhere: SDL's own order, every driver it has.
#include "platform/audio/sdl_audio_drivers.h"

void PrepareSdlAudioDriverChoice() {}

void ChooseSdlAudioDrivers() {}

bool SdlMayTryServerDriver()
{
    return false;
}

void LeaveOutSdlServerDriver() {}
