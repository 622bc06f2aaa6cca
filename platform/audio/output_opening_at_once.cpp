// Where opening the system's output cannot hang the start (Windows' audio
// drivers, a page's Web Audio), it is opened here, on the caller's thread.
#include "platform/audio/output.h"

std::unique_ptr<AudioOutput> OpenDeviceOrSink(int rate, AudioFill fill, void* context, bool* noDevice)
{
    OutputOpening opening;
    return OpenSystemOutputOrSink(rate, fill, context, opening, noDevice);
}
