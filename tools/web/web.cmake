# The browser build's libraries and the files that differ from Linux, chosen
# here for the layers of the top CMakeLists.txt. Compiled with Debian's
# Emscripten (emcmake) against the libraries tools/web/deps.sh builds into its
# cache; `make web` does all of it.
#   platform  SDL 1.2's calls from our own layer over SDL 2 (platform/sdl12_web/:
#             SDL 2's surfaces and blitters, SDL_image 1.2's PNG rules over
#             libpng, the page's canvas, keys and visibility); the sound through
#             the page's Web Audio, chosen in output_choice_web.cpp
#   frame     the page's display, and the loop the page's animation frames drive
# The program and its page: programs/web/ (tools/web/programs.cmake).
if(NOT VORNAK_WEB_DEPS OR NOT EXISTS "${VORNAK_WEB_DEPS}/lib/libSDL2.a")
    message(FATAL_ERROR "VORNAK_WEB_DEPS must name the folder tools/web/deps.sh prints")
endif()

# Debian's Emscripten links through node, which needs these (tools/web/README.md).
set(VORNAK_WEB_NODE_ENV ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs NODE_OPTIONS=--no-experimental-fetch)
set(CMAKE_C_LINKER_LAUNCHER ${VORNAK_WEB_NODE_ENV})
set(CMAKE_CXX_LINKER_LAUNCHER ${VORNAK_WEB_NODE_ENV})

foreach(library SDL2 png16 z vorbisfile vorbis ogg)
    add_library(vornak_web_${library} STATIC IMPORTED)
    set_target_properties(vornak_web_${library} PROPERTIES IMPORTED_LOCATION "${VORNAK_WEB_DEPS}/lib/lib${library}.a")
endforeach()

# The SDL 1.2 layer, under the name the layers link SDL by.
add_library(vornak_sdl12_web STATIC
    platform/sdl12_web/display.cpp
    platform/sdl12_web/events.cpp
    platform/sdl12_web/gl_viewport.cpp
    platform/sdl12_web/png_load.cpp
    platform/sdl12_web/sdl2_bridge.c
    platform/sdl12_web/surface.cpp
    platform/sdl12_web/ticks.cpp
)
# The picture's conversion for the canvas uses WebAssembly SIMD (every
# browser since 2023 has it; the page says so where it is missing).
set_source_files_properties(platform/sdl12_web/display.cpp PROPERTIES COMPILE_OPTIONS -msimd128)
target_include_directories(vornak_sdl12_web PUBLIC "${CMAKE_SOURCE_DIR}/platform/sdl12_web/include")
target_include_directories(vornak_sdl12_web PRIVATE "${VORNAK_WEB_DEPS}/include")
target_link_libraries(vornak_sdl12_web PUBLIC vornak_web_SDL2 vornak_web_png16 vornak_web_z)
target_link_options(vornak_sdl12_web INTERFACE "SHELL:--js-library ${CMAKE_SOURCE_DIR}/platform/sdl12_web/display.js")
set_property(TARGET vornak_sdl12_web APPEND PROPERTY INTERFACE_LINK_DEPENDS
    "${CMAKE_SOURCE_DIR}/platform/sdl12_web/display.js")
add_library(PkgConfig::SDL ALIAS vornak_sdl12_web)

add_library(vornak_vorbis_web INTERFACE)
target_include_directories(vornak_vorbis_web INTERFACE "${VORNAK_WEB_DEPS}/include")
target_link_libraries(vornak_vorbis_web INTERFACE vornak_web_vorbisfile vornak_web_vorbis vornak_web_ogg)
add_library(PkgConfig::VORBIS ALIAS vornak_vorbis_web)

# The sound: the page's Web Audio, else a silent sink on the page's clock.
set(VORNAK_PLATFORM_FILES
    platform/debug_output_stderr.cpp
    platform/standard_streams_posix.cpp
    platform/audio/output_choice_web.cpp
    platform/audio/output_opening_at_once.cpp
    platform/audio/output_silent_web.cpp
    platform/audio/output_webaudio.cpp
    platform/audio/sdl_audio_drivers_any.cpp
)
set(VORNAK_PLATFORM_LIBRARIES "")
set(VORNAK_PLATFORM_DEFINITIONS "")
# PNG through the layer's SDL_image rules (platform/sdl12_web/png_load.cpp).
set(VORNAK_MEDIA_FILES media/png_decode_web.cpp)
set(VORNAK_MEDIA_LIBRARIES "")
set(VORNAK_FRAME_FILES frame/browser_loop.cpp frame/display_web.cpp frame/flip_vsync.cpp)
set(VORNAK_FRAME_LIBRARIES "")

# The resources embedded in the module, as on Linux.
include(tools/embed_resources.cmake)
embedded_resource_store()
