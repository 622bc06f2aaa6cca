// `vornak-measure sync`: the real program plays on a private Xvfb through a
// sound server of our own while the sink's monitor and the screen are
// recorded on one monotonic clock; the recording is placed in the track to
// the sample, and every choreographed event is found on screen. Paths: the
// show's libpulse output on PulseAudio (pulse-pulseaudio) and on PipeWire's
// PulseAudio layer (pulse-pipewire), SDL's pipewire driver on PipeWire
// (sdl-pipewire), SDL's pulseaudio driver on PulseAudio (sdl-pulseaudio).
//
//   vornak-measure sync --show PATH --capture PATH --track FILE
//                       [--paths pulse-pulseaudio,pulse-pipewire,sdl-pipewire,sdl-pulseaudio]
//                       [--conditions quiet,load] [--until SECONDS] [--events FILE] [--dump DIR]
//                       [--desktops xvfb,picom,sway-xwayland,sway-wayland,weston-wayland]
//                       [--series NAME] [--compile-source DIR]
//
// Conditions: quiet (nothing else runs), load (two busy loops beside the
// show), compile (the project, copied from --compile-source, built two jobs
// at a time beside it, again and again). --series (default sync) names the
// figures. A show built with bench/clock_trace.cpp (vornak-clock-trace)
// writes every position it read for its picture: the largest steps of its
// clock against the wall clock are printed too.
//
// --desktops (default xvfb) plays on each desktop of harness/desktop.h in
// turn, the screen recorded where the viewer sees it: the X server's screen
// (under picom, what picom drew; weston's window on Xvfb, what weston drew)
// or sway's output (wlr-screencopy, each copy stamped with sway's time of its
// frame). Runs on Xvfb alone are named
// PATH.CONDITION, the others DESKTOP/PATH.CONDITION.
//
// Prints "SERIES.PATH.CONDITION.NAME value" lines for the report; --events
// appends one line per event (path, condition, event, sound ms, picture ms,
// offset ms) to FILE; --dump writes each run's sound, matched blocks and
// picture findings into DIR.
#pragma once

#include <map>
#include <string>

int MeasureSync(const std::map<std::string, std::string>& options);
