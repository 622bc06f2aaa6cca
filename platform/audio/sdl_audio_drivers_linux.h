// The choice of SDL's audio drivers on Linux, with ALSA's list of cards read
// from `cardList` (the kernel's /proc/asound/cards for the program).
#pragma once

void ChooseSdlAudioDriversByCardList(const char* cardList);
