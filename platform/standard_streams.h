// Standard input, output and error must be open before anything else opens a
// file or a connection: a closed descriptor 2 would otherwise be taken by the
// next one opened (the display's connection, say), and diagnostics written
// into it. And a stream whose reader has gone (`vornak 2>&1 | head -c1`)
// must not end the program: its writes fail, and the show goes on.
#pragma once

// Opens the null device on each of descriptors 0, 1 and 2 that is closed,
// and makes a write to a pipe or socket without a reader fail instead of
// raising SIGPIPE, which would end the program without a word
// (standard_streams_posix.cpp). On Windows, where such a write only fails,
// writes standard output and error that have no handle to the console the
// program was started from, if any (standard_streams_win32.cpp).
void PrepareStandardStreams();
