// The few Windows integer and handle types that the resource store and the
// audio library calls are written in. On Windows they come from windows.h.
#pragma once

#ifdef _WIN32
#include <windows.h>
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
