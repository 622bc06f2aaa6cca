// The page's own output (output_webaudio.cpp), beside those of output.h.
#pragma once

#include <memory>

#include "platform/audio/output.h"

// The page's Web Audio; null when the page has none.
std::unique_ptr<AudioOutput> OpenWebAudioOutput(int rate, AudioFill fill, void* context);
