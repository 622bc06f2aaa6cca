// The display of a web page: the canvas the SDL 1.2 layer draws on.
#include <emscripten.h>

#include "frame/display.h"

namespace {

// The page's own ending: Module.onDisplayHidden takes the picture away (and
// shows what comes after the show).
EM_JS(void, page_hide_display, (), {
    if (Module["onDisplayHidden"]) Module["onDisplayHidden"]();
});

}  // namespace

// The page has one display, its canvas.
bool ChooseVideoDriver()
{
    return true;
}

void ExplainVideoFailure() {}

// The page scales the canvas to the window itself.
void CoverTheScreen() {}

// A page's canvas does not go away while the page lives (a lost 2D context is
// given back by the browser, and the next flip draws the picture again):
// nothing to watch.
void WatchForLostDisplay() {}

void HideDisplay()
{
    page_hide_display();
}

// The page's frame is shown at the browser's next composition, which it does
// not report: the frame goes by its measured flips alone.
bool WatchShownPictures()
{
    return false;
}

std::vector<ShownPicture> TakeShownPictures()
{
    return {};
}
