// Standard input, output and error must be open before anything else opens a
// file or a connection: a closed descriptor 2 would otherwise be taken by the
// next one opened (the display's connection, say), and diagnostics written
// into it.
#pragma once

// Opens the null device on each of descriptors 0, 1 and 2 that is closed
// (standard_streams_posix.cpp). On Windows, writes standard output and error
// that have no handle to the console the program was started from, if any
// (standard_streams_win32.cpp).
void OpenMissingStandardStreams();
