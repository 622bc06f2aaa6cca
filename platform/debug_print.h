// Diagnostics: one line each, printf-style, on the program's diagnostic channel
// (standard error; on Windows the debugger's output too). A text longer than
// the 256-byte buffer is cut and still ends with a newline. Returns 0.
#pragma once

int DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
