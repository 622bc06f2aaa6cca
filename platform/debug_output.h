// Where DebugPrint's lines go, one file per platform: standard error
// (debug_output_stderr.cpp); on Windows also the debugger's output
// (debug_output_win32.cpp).
#pragma once

// Writes one formatted line, newline included, and flushes it.
void WriteDebugLine(const char* line);
