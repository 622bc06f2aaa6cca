// A Windows program of the GUI subsystem starts without standard streams
// unless whoever starts it hands it some: from Explorer it has none, and from
// a console window it is not attached to that console. The C runtime keeps
// descriptors 0, 1 and 2 for the streams either way (writes to a missing one
// fail quietly), so no later file can take their place. What is left to do:
// where standard output or error has no handle and the program was started
// from a console, write that stream to the console, so that --help, --version
// and the diagnostics show there.
#include "platform/standard_streams.h"

#include <cstdio>

#include "platform/win_types.h"

namespace {

bool HasHandle(DWORD stream)
{
    HANDLE handle = GetStdHandle(stream);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace

void PrepareStandardStreams()
{
    bool outMissing = !HasHandle(STD_OUTPUT_HANDLE);
    bool errMissing = !HasHandle(STD_ERROR_HANDLE);
    if (!outMissing && !errMissing)
        return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return;  // no console to show them on
    if (outMissing)
        std::freopen("CONOUT$", "w", stdout);
    if (errMissing)
        std::freopen("CONOUT$", "w", stderr);
}
