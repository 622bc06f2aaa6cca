#include "frame/frame.h"

int main(int argc, char** argv)
{
    FrameMain(argc, argv);
}
