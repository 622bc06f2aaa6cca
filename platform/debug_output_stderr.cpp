/*
 * Passes the line to stderr unformatted, so percent signs print literally.
 */
#include "platform/debug_output.h"

#include <cstdio>

void WriteDebugLine(const char* line)
{
    std::fputs(line, stderr);
    std::fflush(stderr);
}
