# The Linux build's system libraries and the files of each layer that are
# Linux's, chosen here for the layers of the top CMakeLists.txt; `make run`
# and `make test` build it.
#   platform  the debug output on standard error; the resources embedded with
#             .incbin (tools/embed_resources.cmake); the sound through the
#             sound server's own library (libpulse) where it is installed,
#             else SDL's device, with SDL asked for no driver that needs a
#             sound card where there is none; the sound thread's priority
#             from RealtimeKit on the system bus where the process may not
#             take it itself
#   media     PNGs decoded by SDL_image
#   frame     the display on X11 (its damage reports, or an X compositor's
#             drawing after them, tell when a picture is shown) and on
#             Wayland itself (the compositor's presentation feedback:
#             tools/linux/wayland.cmake); flips that wait for the display
# The programs, the tests, install and the package: tools/linux/programs.cmake.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL REQUIRED IMPORTED_TARGET sdl SDL_image)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbisfile)
pkg_check_modules(VORBIS_CODEC REQUIRED IMPORTED_TARGET vorbis)
pkg_check_modules(OPENGL REQUIRED IMPORTED_TARGET gl glu)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 xdamage)
# The system bus, for RealtimeKit's grant of the sound thread's priority.
pkg_check_modules(DBUS REQUIRED IMPORTED_TARGET dbus-1)
# The sound server's own client library, where it is installed (tools/setup.sh
# run): its output then comes before SDL's device.
pkg_check_modules(PULSE IMPORTED_TARGET libpulse)

option(VORNAK_SANITIZE "Build with AddressSanitizer, UndefinedBehaviorSanitizer and leak checking" OFF)
if(VORNAK_SANITIZE)
    # Leak checking comes with AddressSanitizer on Linux; every report is fatal.
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=address,undefined)
endif()
# libFuzzer targets (clang): everything is instrumented for coverage and
# sanitized; tools/fuzz.sh builds and runs them.
option(VORNAK_FUZZ "Build the libFuzzer targets under fuzz/ (clang only)" OFF)
if(VORNAK_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=address,undefined)
endif()

set(VORNAK_PLATFORM_FILES
    platform/debug_output_stderr.cpp
    platform/standard_streams_posix.cpp
    platform/audio/output_choice.cpp
    platform/audio/output_opening.cpp
    platform/audio/output_sdl.cpp
    platform/audio/output_silent.cpp
    platform/audio/sdl_audio_drivers_linux.cpp
    platform/thread_priority_linux.cpp
    platform/realtime_kit_dbus.cpp
)
set(VORNAK_PLATFORM_LIBRARIES PkgConfig::DBUS)
set(VORNAK_PLATFORM_DEFINITIONS "")
if(PULSE_FOUND)
    list(APPEND VORNAK_PLATFORM_FILES platform/audio/output_pulse.cpp platform/audio/sound_server_probe_pulse.cpp)
    list(APPEND VORNAK_PLATFORM_DEFINITIONS VORNAK_PULSE_OUTPUT)
    list(APPEND VORNAK_PLATFORM_LIBRARIES PkgConfig::PULSE)
else()
    message(STATUS "No libpulse: the show plays through SDL's device only (sh tools/setup.sh run)")
endif()
set(VORNAK_MEDIA_FILES media/png_decode_sdl_image.cpp)
set(VORNAK_MEDIA_LIBRARIES "")
set(VORNAK_FRAME_FILES frame/display_x11.cpp frame/flip_vsync.cpp)
set(VORNAK_FRAME_LIBRARIES PkgConfig::OPENGL PkgConfig::X11)
include(tools/linux/wayland.cmake)

# The resource store each program links exactly one of: the embedded table
# here, a fault-injecting one in the tests, the fuzzer's input in the fuzz
# targets.
include(tools/embed_resources.cmake)
embedded_resource_store()
