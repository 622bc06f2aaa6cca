// The capture tool's offline driver compiled for WebAssembly: frame n at music
// time n / fps with every earlier frame run first. Writes the frame shown at
// each given time as raw 800 x 600 RGB (the bytes the capture tool's PNG
// holds) to OUT_DIR/frame-<seconds>.rgb, and one line per frame to stdout:
// seconds, frame number, milliseconds spent reaching it.
//   node offline_frames.js OUT_DIR FPS T1 T2 ...   (times in rising order)
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/capture/frame_clock.h"
#include "tools/capture/show_capture.h"

namespace {

bool WriteRgb(const char* path, SDL_Surface* screen)
{
    std::vector<unsigned char> rgb(static_cast<size_t>(screen->w) * screen->h * 3);
    SDL_LockSurface(screen);
    const SDL_PixelFormat* f = screen->format;
    size_t at = 0;
    for (int y = 0; y < screen->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(screen->pixels) + y * screen->pitch);
        for (int x = 0; x < screen->w; ++x) {
            Uint8 r, g, b;
            SDL_GetRGB(row[x], f, &r, &g, &b);
            rgb[at++] = r, rgb[at++] = g, rgb[at++] = b;
        }
    }
    SDL_UnlockSurface(screen);
    FILE* out = std::fopen(path, "wb");
    if (out == nullptr)
        return false;
    bool ok = std::fwrite(rgb.data(), 1, rgb.size(), out) == rgb.size();
    return std::fclose(out) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: offline_frames OUT_DIR FPS T...\n");
        return 2;
    }
    const char* outDir = argv[1];
    int fps = std::atoi(argv[2]);
    ShowCapture capture(fps);
    for (int i = 3; i < argc; ++i) {
        double seconds = std::atof(argv[i]);
        int64_t frame = FrameShownAt(seconds, fps);
        double start = emscripten_get_now();
        if (!capture.RunTo(frame)) {
            std::fprintf(stderr, "%s: the show ended before\n", argv[i]);
            return 1;
        }
        double spent = emscripten_get_now() - start;
        char path[512];
        std::snprintf(path, sizeof path, "%s/frame-%s.rgb", outDir, argv[i]);
        if (!WriteRgb(path, capture.screen()))
            return 1;
        std::printf("%s %lld %.1f\n", argv[i], static_cast<long long>(frame), spent);
    }
    return 0;
}
