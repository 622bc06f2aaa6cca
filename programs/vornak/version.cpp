/*
 * Gathers the run-time versions of SDL, the PNG decoder and vorbis and formats them after the
 * program's own; a null from SDL or vorbis becomes "unknown".
 */
#include "programs/vornak/version.h"

#include <SDL.h>
#include <vorbis/codec.h>

#include "media/png_decode.h"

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
    // Values follow the field order sdl, pngDecoder, vorbis; all are strings, so a swapped pair
    // would still compile.
    return {DottedVersion(SDL_Linked_Version()), PngDecoderVersion(), vorbis ? vorbis : "unknown"};
}

std::string VersionText(const LibraryVersions& libraries)
{
    return std::string("vornak ") + VORNAK_VERSION + "\n" + "Libraries: SDL " + libraries.sdl + ", " +
           libraries.pngDecoder + ", " + libraries.vorbis + "\n";
}
