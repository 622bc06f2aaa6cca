// The show: the frame runs the music video full screen until it ends.
#include <new>

#include "frame/frame.h"
#include "show/show.h"

namespace {

App* CreateShow()
{
    return new (std::nothrow) Show;
}

}  // namespace

int main()
{
    FrameMain(CreateShow);
}
