/*
 * Formats into a fixed stack buffer and passes the text to WriteDebugLine; a formatting error
 * drops the message.
 */
#include "platform/debug_print.h"

#include <cstdarg>
#include <cstdio>

#include "platform/debug_output.h"

namespace {

constexpr int kDebugBufferBytes = 256;

}  // namespace

int DebugPrint(const char* format, ...)
{
    char text[kDebugBufferBytes];
    va_list args;
    va_start(args, format);
    int wanted = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (wanted < 0)
        return 0;
    // vsnprintf returns the full length, so 256 already means a cut; text[255] stays the
    // terminator.
    if (wanted >= kDebugBufferBytes)
        text[kDebugBufferBytes - 2] = '\n';  // cut: keep the line a line
    WriteDebugLine(text);
    return 0;
}
