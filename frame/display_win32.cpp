// The display on Windows.
#include <SDL.h>
#include <SDL_syswm.h>

#include "frame/display.h"
#include "platform/win_types.h"

// SDL's one video driver here is the system's own.
bool ChooseVideoDriver()
{
    return true;
}

void ExplainVideoFailure() {}

// SDL's full-screen mode is a mode change of the screen itself.
void CoverTheScreen() {}

// The desktop does not go away under a running program the way an X server's
// connection can: nothing to watch.
void WatchForLostDisplay() {}

void HideDisplay()
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) <= 0 || info.window == nullptr)
        return;
    ShowWindow(info.window, SW_HIDE);
}

int DisplayRefreshHz()
{
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode))
        return 0;
    return static_cast<int>(mode.dmDisplayFrequency);
}

// Windows does not say when the compositor showed a picture; the frame then
// goes by its measured flips alone.
bool WatchShownPictures()
{
    return false;
}

std::vector<ShownPicture> TakeShownPictures()
{
    return {};
}
