// Prototype only (phase 1 of the Windows port): the POSIX calls the Linux sources make, on mingw-w64.
#pragma once
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
typedef unsigned long long QWORD;
#ifdef __cplusplus
#include <cstdlib>
#include <direct.h>
#include <io.h>
inline int setenv(const char* name, const char* value, int overwrite)
{
    if (!overwrite && std::getenv(name) != nullptr)
        return 0;
    return _putenv_s(name, value);
}
inline int unsetenv(const char* name)
{
    return _putenv_s(name, "");
}
#define mkdir(path, mode) _mkdir(path)
#ifndef W_OK
#define W_OK 2
#endif
#endif
