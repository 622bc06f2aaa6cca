// On Windows a program without a console shows its diagnostics to a debugger
// (or DebugView); standard error still gets them where it leads somewhere.
#include "platform/debug_output.h"

#include <cstdio>

#include "platform/win_types.h"

void WriteDebugLine(const char* line)
{
    OutputDebugStringA(line);
    std::fputs(line, stderr);
    std::fflush(stderr);
}
