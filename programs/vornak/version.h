// What --version prints: the program's version and the versions of the
// libraries it runs on, as loaded, not as built against.
#pragma once

#include <string>

struct LibraryVersions {
    std::string sdl;         // "1.2.68"
    std::string pngDecoder;  // its name and version: "SDL_image 1.2.12" ("libpng 1.6.39" on Windows)
    std::string vorbis;      // libvorbis's own text: "Xiph.Org libVorbis 1.3.7"
};

// Asks the loaded libraries; needs no display and starts nothing.
LibraryVersions LinkedLibraryVersions();
// Two lines: "vornak VERSION" and the libraries.
std::string VersionText(const LibraryVersions& libraries);
