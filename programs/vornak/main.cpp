// The show: the frame runs the music video, full screen unless --window asks
// for a window, until it ends.
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "programs/vornak/command_line.h"
#include "show/show.h"

namespace {

App* CreateShow()
{
    return new (std::nothrow) Show;
}

}  // namespace

int main(int argc, char** argv)
{
    ShowOptions options;
    std::optional<int> status =
        HandleShowArguments(std::vector<std::string>(argv + 1, argv + argc), options, stdout, stderr);
    if (status)
        return *status;
    // The show's clock cannot be offset yet; until it can, the option is
    // refused rather than ignored.
    if (options.avOffsetMs) {
        std::fprintf(stderr, "vornak: --av-offset is not available in this build yet\n");
        return kExitBadArguments;
    }
    FrameOptions frame;
    frame.fullscreen = options.display == ShowDisplay::Fullscreen;
    FrameMain(CreateShow, frame);
}
