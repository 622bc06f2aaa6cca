/*
 * Runs the application from the browser's callback, which takes no argument, so a file-level
 * pointer carries the application from start-up to each pass.
 */
#include "frame/browser_loop.h"

#include <emscripten.h>

namespace {

constexpr int kBrowserPaced = 0;   // emscripten_set_main_loop: once per display frame

App* running = nullptr;

void Pass()
{
    if (FramePass(*running) != FramePassResult::Ended)
        return;
    emscripten_cancel_main_loop();
    App* app = running;
    running = nullptr;
    app->Cleanup();
    FrameShutDown(app);
}

}  // namespace

void BrowserFrameStart(AppFactory createApp, const FrameOptions& options)
{
    FrameStartUp(options);
    App* app = createApp();
    if (app == nullptr)
        FrameShutDown(nullptr);
    FrameBeginApp(*app);
    running = app;
    // False makes this call return instead of unwinding the stack.
    emscripten_set_main_loop(Pass, kBrowserPaced, false);
}
