/*
 * Hands the arguments, without the program name, to CaptureMain and returns its result.
 */
#include <string>
#include <vector>

#include "programs/capture/capture.h"

int main(int argc, char** argv)
{
    return CaptureMain(std::vector<std::string>(argv + 1, argv + argc));
}
