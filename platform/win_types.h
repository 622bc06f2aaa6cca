// The few Windows integer and handle types that the resource store and the
// audio library calls are written in. On Windows they come from windows.h.
#pragma once

#ifdef _WIN32
// windows.h without its min and max macros (they break std::min) and its
// rarely used parts.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

typedef unsigned long long QWORD;  // the audio library's 64-bit type; windows.h has none
#else
#include <cstdint>

typedef uint32_t DWORD;
typedef uint64_t QWORD;
typedef int BOOL;
typedef void* HMODULE;
typedef void* HGLOBAL;
typedef const struct ResourceEntry* HRSRC;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
#endif
