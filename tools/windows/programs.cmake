# The Windows programs, after the layers: the show as a GUI program with its
# version resource, SDL's DLL beside it, the unit tests run under Wine
# (tests/windows/), and the zip for Windows users (package.cmake).
include(programs/vornak/vornak.cmake)

# The show: a program of the Windows subsystem (no console window), entered
# through SDLmain's WinMain, which calls our main.
configure_file("${CMAKE_SOURCE_DIR}/programs/vornak/vornak.rc.in" "${CMAKE_BINARY_DIR}/vornak_version.rc" @ONLY)
target_sources(vornak PRIVATE "${CMAKE_BINARY_DIR}/vornak_version.rc")
set_target_properties(vornak PROPERTIES WIN32_EXECUTABLE ON)
target_link_libraries(vornak PRIVATE mingw32 "${VORNAK_WINDOWS_DEPS}/lib/libSDLmain.a")

# The bare paced loop the show's processor use is measured against
# (tools/windows/measure.sh): the same flips, nothing drawn but one colour.
add_executable(vornak-flip-loop WIN32 bench/flip_loop.cpp)
target_link_libraries(vornak-flip-loop PRIVATE vornak_frame mingw32 "${VORNAK_WINDOWS_DEPS}/lib/libSDLmain.a")
add_dependencies(vornak-flip-loop vornak-sdl-dll)

# SDL's DLL beside the executables, where Windows looks for it first.
set(VORNAK_SDL_DLL "${VORNAK_WINDOWS_DEPS}/bin/libSDL-1-2-0.dll")
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/libSDL-1-2-0.dll"
    COMMAND "${CMAKE_COMMAND}" -E copy "${VORNAK_SDL_DLL}" "${CMAKE_BINARY_DIR}/libSDL-1-2-0.dll"
    DEPENDS "${VORNAK_SDL_DLL}")
add_custom_target(vornak-sdl-dll ALL DEPENDS "${CMAKE_BINARY_DIR}/libSDL-1-2-0.dll")
add_dependencies(vornak vornak-sdl-dll)

# The unit tests, with GoogleTest as deps.sh built it.
find_package(GTest CONFIG QUIET PATHS "${VORNAK_WINDOWS_DEPS}/lib/cmake/GTest" NO_DEFAULT_PATH)
if(GTest_FOUND)
    add_subdirectory(tests/windows)
endif()

include(tools/windows/package.cmake)
