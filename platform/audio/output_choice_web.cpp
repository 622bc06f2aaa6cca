// The page's output: its Web Audio. The page asks for Web Audio before it
// starts the show, so the silent sink (output_silent_web.cpp) is only for a
// page whose audio fails to open.
#include "platform/audio/output.h"
#include "platform/audio/output_web.h"

std::unique_ptr<AudioOutput> OpenSystemOutput(int rate, AudioFill fill, void* context, OutputOpening&)
{
    return OpenWebAudioOutput(rate, fill, context);
}
