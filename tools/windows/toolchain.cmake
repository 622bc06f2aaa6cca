# Cross-building for 64-bit Windows with Debian's mingw-w64 (posix threads, so
# that std::thread and std::mutex exist).
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=tools/windows/toolchain.cmake -DVORNAK_WINDOWS_DEPS=<folder printed by deps.sh>
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VORNAK_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VORNAK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORNAK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VORNAK_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${VORNAK_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${VORNAK_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# The libraries built by tools/windows/deps.sh, then the compiler's own.
set(VORNAK_WINDOWS_DEPS "" CACHE PATH "Folder of the cross-built libraries (tools/windows/deps.sh)")
set(CMAKE_FIND_ROOT_PATH ${VORNAK_WINDOWS_DEPS} /usr/${VORNAK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(VORNAK_WINDOWS_DEPS)
    set(ENV{PKG_CONFIG_LIBDIR} "${VORNAK_WINDOWS_DEPS}/lib/pkgconfig")
    set(ENV{PKG_CONFIG_PATH} "")
endif()

# The C++ runtime and the thread library go inside each executable, so that
# nothing but SDL.dll (LGPL: kept replaceable) travels beside it. Libraries
# named by full path, as SDL's import library is, are still linked.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs run under Wine (tools/windows/wine_env.sh prepares it).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
