// The show: the frame runs the music video, full screen unless --window asks
// for a window, until it ends.
#include <cstdio>
#include <cstdlib>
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
    std::optional<int> status = HandleShowArguments(std::vector<std::string>(argv + 1, argv + argc), options,
                                                    stdout, stderr, std::getenv("VORNAK_AV_OFFSET"));
    if (status)
        return *status;
    FrameOptions frame;
    frame.fullscreen = options.display == ShowDisplay::Fullscreen;
    frame.avOffsetMs = options.avOffsetMs.value_or(0);
    FrameMain(CreateShow, frame);
}
