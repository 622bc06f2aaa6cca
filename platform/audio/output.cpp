// What every platform's output choice shares: the caller's own output, the
// system's, and the silent sink where no device opens.
#include "platform/audio/output.h"

#include "platform/audio/stream.h"
#include "platform/debug_print.h"

namespace {

AudioOutputOpener chosenOutput = nullptr;

}  // namespace

// The default relies on the output's fill having decoded the stream up to near `position`; an
// output that never pulls has to override it.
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
    // Comes before the device test, so a chosen output is used even for device 0, and `noDevice`
    // stays false.
    if (chosenOutput != nullptr)
        return chosenOutput(rate, fill, context);
    if (device != 0)
        return OpenDeviceOrSink(rate, fill, context, noDevice);
    *noDevice = true;
    DebugPrint("No audio output device: playing silently\n");
    return OpenSilentSink(rate, fill, context);
}

std::unique_ptr<AudioOutput> OpenSystemOutputOrSink(int rate, AudioFill fill, void* context, OutputOpening& opening,
                                                    bool* noDevice)
{
    *noDevice = false;
    // A silent sink that the system's choice itself returns counts as an output here: `noDevice`
    // stays false. Only null, which also means the opening was given up, leads to the fallback
    // below.
    if (auto output = OpenSystemOutput(rate, fill, context, opening))
        return output;
    *noDevice = true;
    DebugPrint("No audio output device: playing silently\n");
    return OpenSilentSink(rate, fill, context);
}
