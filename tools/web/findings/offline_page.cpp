// The offline driver as a page's module: the page starts it, steps it frame
// by frame or runs it to a music time, and reads the screen as RGBA bytes to
// present (one putImageData per frame) or to compare.
#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "tools/capture/frame_clock.h"
#include "tools/capture/show_capture.h"

namespace {

ShowCapture* capture = nullptr;
std::vector<uint8_t> rgba;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int WebStart(int fps)
{
    delete capture;
    capture = new ShowCapture(fps);
    return capture->screen() != nullptr;
}

// Steps one frame; false once the show has finished.
EMSCRIPTEN_KEEPALIVE int WebStep()
{
    return capture->Step() ? 1 : 0;
}

// Runs every frame up to the one on screen at `seconds`; that frame's number,
// or -1 when the show ends first.
EMSCRIPTEN_KEEPALIVE double WebRunTo(double seconds)
{
    int64_t frame = FrameShownAt(seconds, capture->fps());
    return capture->RunTo(frame) ? static_cast<double>(frame) : -1;
}

// The screen as 800 x 600 RGBA bytes (alpha 255), for an ImageData.
EMSCRIPTEN_KEEPALIVE uint8_t* WebScreenRgba()
{
    SDL_Surface* screen = capture->screen();
    rgba.resize(static_cast<size_t>(screen->w) * screen->h * 4);
    size_t at = 0;
    for (int y = 0; y < screen->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(screen->pixels) + y * screen->pitch);
        for (int x = 0; x < screen->w; ++x) {
            Uint32 p = row[x];  // the display's format: red in bits 16-23
            rgba[at++] = static_cast<uint8_t>(p >> 16);
            rgba[at++] = static_cast<uint8_t>(p >> 8);
            rgba[at++] = static_cast<uint8_t>(p);
            rgba[at++] = 255;
        }
    }
    return rgba.data();
}

}
