// Which of SDL's audio drivers the SDL output asks for, decided before SDL's
// audio starts. A choice the user made (SDL_AUDIODRIVER) is always kept.
#pragma once

// Called before another thread may read the environment: SDL_AUDIODRIVER is
// set, empty (SDL's own choice, as unset) where it was not, so that the
// choices below only ever replace it in place.
void PrepareSdlAudioDriverChoice();
void ChooseSdlAudioDrivers();
// True where SDL, choosing by itself, would try its driver of the sound
// server's protocol (PulseAudio's).
bool SdlMayTryServerDriver();
// Leaves that driver out of those SDL chooses by itself: for a server that
// takes the connection and never answers, where it would wait half a minute.
void LeaveOutSdlServerDriver();
