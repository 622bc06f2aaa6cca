// The outputs of the page: the page's Web Audio, else the silent sink
// (output_silent_web.cpp). The page asks for Web Audio before it starts the
// show, so the sink is only for a page whose audio fails to open.
#include "platform/audio/output.h"
#include "platform/audio/output_web.h"
#include "platform/audio/stream.h"
#include "platform/debug_print.h"

namespace {

AudioOutputOpener chosenOutput = nullptr;

}  // namespace

DWORD AudioOutput::Level(AudioStream& stream, int64_t position)
{
    return stream.PeakLevel(position);
}

void AudioUseOutput(AudioOutputOpener open)
{
    chosenOutput = open;
}

std::unique_ptr<AudioOutput> OpenOutput(int device, int rate, AudioFill fill, void* context, bool* noDevice)
{
    *noDevice = false;
    if (chosenOutput != nullptr)
        return chosenOutput(rate, fill, context);
    if (device != 0) {
        if (auto page = OpenWebAudioOutput(rate, fill, context))
            return page;
    }
    *noDevice = true;
    DebugPrint("No audio output device: playing silently\n");
    return OpenSilentSink(rate, fill, context);
}
