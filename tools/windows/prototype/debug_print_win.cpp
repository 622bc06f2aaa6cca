// Prototype: the debug print on standard error and to the debugger.
#include "frame/debug_print.h"
#include <windows.h>
#include <cstdarg>
#include <cstdio>
namespace {
// Formats a message into a fixed buffer, then sends it to the debugger and to standard error. The
// result is 0 even when formatting fails.
constexpr int kDebugBufferBytes = 256;
}
int DebugPrint(const char* format, ...)
{
    char text[kDebugBufferBytes];
    va_list args;
    va_start(args, format);
    int wanted = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (wanted < 0)
        return 0;
    // wanted leaves out the terminator, so 256 or more means the text was cut. Index 254 is then
    // its last character, and becomes the line end.
    if (wanted >= kDebugBufferBytes)
        text[kDebugBufferBytes - 2] = '\n';
    OutputDebugStringA(text);
    std::fputs(text, stderr);
    std::fflush(stderr);
    return 0;
}
