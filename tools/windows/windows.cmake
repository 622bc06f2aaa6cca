# The Windows build's system libraries and the files of each layer that are
# Windows', chosen here for the layers of the top CMakeLists.txt. Cross-compiled on
# Debian with mingw-w64 (tools/windows/toolchain.cmake) against the libraries
# tools/windows/deps.sh builds; `make windows` does all of it.
#   platform  the system's own resource calls, over resources.rc compiled into
#             each executable by windres (the embedded table is not built);
#             the debug output to OutputDebugStringA as well; the console;
#             the sound through SDL's device
#   media     PNGs decoded with libpng: SDL_image has no Windows build here
#   frame     the display on Windows; flips paced by the frame itself, since
#             SDL 1.2's return at once
# Everything is linked statically but SDL (LGPL-2.1), a DLL beside the
# executable so that it stays replaceable. The programs, the tests under Wine
# and the zip: tools/windows/programs.cmake.
if(NOT VORNAK_WINDOWS_DEPS OR NOT EXISTS "${VORNAK_WINDOWS_DEPS}/lib/libSDL.dll.a")
    message(FATAL_ERROR "VORNAK_WINDOWS_DEPS must name the folder tools/windows/deps.sh prints")
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL REQUIRED IMPORTED_TARGET sdl)
# Static libraries: each one's dependencies named too.
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbisfile vorbis ogg)
pkg_check_modules(VORBIS_CODEC REQUIRED IMPORTED_TARGET vorbis ogg)
set(ZLIB_USE_STATIC_LIBS ON)  # the compiler's static zlib, not its import library
find_package(PNG REQUIRED)

set(VORNAK_PLATFORM_FILES
    platform/debug_output_win32.cpp
    platform/standard_streams_win32.cpp
    platform/audio/output_choice.cpp
    platform/audio/output_opening_at_once.cpp
    platform/audio/output_sdl.cpp
    platform/audio/output_silent.cpp
    platform/audio/sdl_audio_drivers_any.cpp
)
set(VORNAK_PLATFORM_LIBRARIES "")
set(VORNAK_PLATFORM_DEFINITIONS "")
set(VORNAK_MEDIA_FILES media/png_decode_libpng.cpp)
set(VORNAK_MEDIA_LIBRARIES PNG::PNG)
set(VORNAK_FRAME_FILES frame/display_win32.cpp frame/flip_self_paced.cpp)
set(VORNAK_FRAME_LIBRARIES opengl32 glu32)

# The resource store: the system's calls over the entries of resources.rc,
# compiled into each executable that links this (an object library, so that
# nothing drops the compiled resources for being unreferenced).
enable_language(RC)
set(VORNAK_RESOURCE_SCRIPT "${CMAKE_SOURCE_DIR}/resources/resources.rc")
file(STRINGS "${VORNAK_RESOURCE_SCRIPT}" VORNAK_RESOURCE_LINES REGEX "^[A-Za-z0-9_]+[ \t]+[A-Z]+[ \t]+\"[^\"]+\"")
set(VORNAK_RESOURCE_FILES "")
foreach(line IN LISTS VORNAK_RESOURCE_LINES)
    string(REGEX MATCH "\"([^\"]+)\"" _ "${line}")
    list(APPEND VORNAK_RESOURCE_FILES "${CMAKE_SOURCE_DIR}/resources/${CMAKE_MATCH_1}")
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${VORNAK_RESOURCE_SCRIPT}")
set_source_files_properties("${VORNAK_RESOURCE_SCRIPT}" PROPERTIES OBJECT_DEPENDS "${VORNAK_RESOURCE_FILES}")
add_library(vornak_resource_store OBJECT "${VORNAK_RESOURCE_SCRIPT}")
target_include_directories(vornak_resource_store PRIVATE "${CMAKE_SOURCE_DIR}/resources")
