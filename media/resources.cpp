/*
 * Finds named entries in the executable's raw data and turns them into surfaces or a playing
 * stream. Both image loaders ask PrefetchedOrStandIn first and look up and decode the entry only
 * when it returns null.
 */
#include "media/resources.h"

#include <SDL_image.h>

#include "media/image_prefetch.h"
#include "platform/resource_store.h"

namespace {

struct FoundEntry {
    HGLOBAL handle;
    DWORD size;
};

FoundEntry FindBytes(const char* name)
{
    HRSRC entry = FindResourceA(nullptr, name, RT_RCDATA);
    if (entry == nullptr)
        return {nullptr, 0};
    // The handle is used below directly as the address of the bytes.
    return {LoadResource(nullptr, entry), SizeofResource(nullptr, entry)};
}

}  // namespace

ResourceBytes ReadResource(const char* name)
{
    FoundEntry res = FindBytes(name);
    if (res.handle == nullptr)
        return {nullptr, 0};
    return {res.handle, res.size};
}

SDL_Surface* LoadPngResource(const char* name)
{
    if (SDL_Surface* ready = PrefetchedOrStandIn(ImageFormat::Png, name))
        return ready;
    FoundEntry res = FindBytes(name);
    if (res.handle == nullptr)
        return nullptr;
    SDL_RWops* stream = SDL_RWFromMem(res.handle, static_cast<int>(res.size));
    if (stream == nullptr)
        return nullptr;
    SDL_Surface* image = IMG_LoadPNG_RW(stream);
    SDL_RWclose(stream);
    FreeResource(res.handle);
    return image;
}

SDL_Surface* LoadBmpResource(const char* name)
{
    if (SDL_Surface* ready = PrefetchedOrStandIn(ImageFormat::Bmp, name))
        return ready;
    FoundEntry res = FindBytes(name);
    if (res.handle == nullptr)
        return nullptr;
    // The final 1 makes SDL close the stream itself, hence no SDL_RWclose as in the PNG loader.
    SDL_Surface* image = SDL_LoadBMP_RW(SDL_RWFromMem(res.handle, static_cast<int>(res.size)), 1);
    FreeResource(res.handle);
    return image;
}

HSTREAM PlayMusicResource(const char* name, bool restart)
{
    FoundEntry res = FindBytes(name);
    if (res.handle == nullptr)
        return 0;
    // BASS plays from these bytes in place, so the handle is not released here; autofree ends the
    // stream when playback stops.
    HSTREAM stream = BASS_StreamCreateFile(TRUE, res.handle, 0, res.size, BASS_STREAM_AUTOFREE);
    BASS_ChannelPlay(stream, restart ? TRUE : FALSE);
    return stream;
}
