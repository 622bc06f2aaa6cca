// `vornak-measure sync`: the real program plays on the X server of DISPLAY
// through a sound server of our own while the sink's monitor and the screen
// are recorded on one monotonic clock; the recording is placed in the track
// to the sample, and every choreographed event is found on screen.
//
//   vornak-measure sync --show PATH --capture PATH --track FILE
//                       [--paths pulseaudio,pipewire-pulse,pipewire]
//                       [--conditions quiet,load] [--until SECONDS] [--events FILE] [--dump DIR]
//
// Prints "sync.PATH.CONDITION.NAME value" lines for the report; --events
// appends one line per event (path, condition, event, sound ms, picture ms,
// offset ms) to FILE; --dump writes each run's sound, matched blocks and
// picture findings into DIR.
#pragma once

#include <map>
#include <string>

int MeasureSync(const std::map<std::string, std::string>& options);
