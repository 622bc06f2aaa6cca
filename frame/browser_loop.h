// The frame in a web page, where the loop is the browser's: it calls back once
// per display frame (requestAnimationFrame), and each call is one FramePass of
// the application. Start-up and shutdown are the desktop's (frame.h).
#pragma once

#include "frame/frame.h"

// Starts up, makes and initialises the application, and returns: from then
// on the page's display frames run it, pass by pass, while the page is shown.
// When its loop ends it is cleaned up and the frame shuts down as on the
// desktop (FrameShutDown), which ends the call in progress instead of the
// page. Fatal failures end the call in progress with status 1 the same way.
void BrowserFrameStart(AppFactory createApp, const FrameOptions& options = {});
