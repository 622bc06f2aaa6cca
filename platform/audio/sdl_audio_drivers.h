// Which of SDL's audio drivers the SDL output asks for, decided before SDL's
// audio starts. A choice the user made (SDL_AUDIODRIVER) is always kept.
#pragma once

void ChooseSdlAudioDrivers();
