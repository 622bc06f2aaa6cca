#include "platform/audio/output.h"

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
        bool playsToNoOne = false;
        if (auto sdl = OpenSdlOutput(rate, fill, context, &playsToNoOne))
            return sdl;
        if (playsToNoOne)
            return OpenSilentSink(rate, fill, context);
    }
    *noDevice = true;
    DebugPrint("No audio output device: playing silently\n");
    return OpenSilentSink(rate, fill, context);
}
