// Whether the sound server answers, asked through its own client library on
// a connection of its own, without a stream: for the choice of SDL's drivers.
#include <pulse/pulseaudio.h>

#include "platform/audio/output.h"
#include "platform/audio/output_pulse.h"

namespace {

constexpr int kPollUs = 10000;  // between looks at the give-up flag

bool Settled(pa_context_state_t state)
{
    return state == PA_CONTEXT_READY || state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED;
}

}  // namespace

bool SoundServerSilent(const OutputOpening& opening)
{
    pa_mainloop* loop = pa_mainloop_new();
    if (loop == nullptr)
        return false;
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "VORNAK");
    bool silent = false;
    if (context != nullptr && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        const auto deadline = AudioClock::now() + PulseOutput::kOpenLimit;
        while (!Settled(pa_context_get_state(context)) && !opening.GivenUp() && AudioClock::now() < deadline) {
            if (pa_mainloop_prepare(loop, kPollUs) < 0 || pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0)
                break;
        }
        silent = !Settled(pa_context_get_state(context)) && !opening.GivenUp() && AudioClock::now() >= deadline;
    }
    if (context != nullptr) {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    pa_mainloop_free(loop);
    return silent;
}
