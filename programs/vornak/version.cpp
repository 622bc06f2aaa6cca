#include "programs/vornak/version.h"

#include <SDL.h>
#include <SDL_image.h>
#include <vorbis/codec.h>

#ifndef VORNAK_VERSION
#error "VORNAK_VERSION comes from the build: the project's version"
#endif

namespace {

std::string DottedVersion(const SDL_version* version)
{
    if (version == nullptr)
        return "unknown";
    return std::to_string(version->major) + "." + std::to_string(version->minor) + "." +
           std::to_string(version->patch);
}

}  // namespace

LibraryVersions LinkedLibraryVersions()
{
    const char* vorbis = vorbis_version_string();
    return {DottedVersion(SDL_Linked_Version()), DottedVersion(IMG_Linked_Version()), vorbis ? vorbis : "unknown"};
}

std::string VersionText(const LibraryVersions& libraries)
{
    return std::string("vornak ") + VORNAK_VERSION + "\n" + "Libraries: SDL " + libraries.sdl + ", SDL_image " +
           libraries.sdlImage + ", " + libraries.vorbis + "\n";
}
