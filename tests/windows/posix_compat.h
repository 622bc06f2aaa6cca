// The POSIX calls the tests make that the Windows C runtime lacks, for the
// Windows build of the tests (force-included by tests/windows/CMakeLists.txt).
// Test code only: the program itself needs none of them.
#pragma once

#ifdef __cplusplus
#include <cstdio>
#include <cstdlib>

inline int setenv(const char* name, const char* value, int overwrite)
{
    if (!overwrite && std::getenv(name) != nullptr)
        return 0;
    return _putenv_s(name, value);
}

// An empty value removes the variable.
inline int unsetenv(const char* name)
{
    return _putenv_s(name, "");
}

// A read-only stream over a copy of `size` bytes (a temporary file): the
// only way the tests use fmemopen.
inline FILE* fmemopen(void* bytes, size_t size, const char*)
{
    FILE* file = std::tmpfile();
    if (file == nullptr)
        return nullptr;
    if (std::fwrite(bytes, 1, size, file) != size) {
        std::fclose(file);
        return nullptr;
    }
    std::rewind(file);
    return file;
}
#endif
