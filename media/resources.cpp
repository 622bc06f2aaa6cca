#include "media/resources.h"

#include "media/image_prefetch.h"
#include "media/png_decode.h"
#include "platform/resource_store.h"

namespace {

struct FoundEntry {
    HGLOBAL handle;
    const void* bytes;
    DWORD size;
};

FoundEntry FindBytes(const char* name)
{
    HRSRC entry = FindResourceA(nullptr, name, RT_RCDATA);
    if (entry == nullptr)
        return {nullptr, nullptr, 0};
    HGLOBAL handle = LoadResource(nullptr, entry);
    if (handle == nullptr)
        return {nullptr, nullptr, 0};
    return {handle, LockResource(handle), SizeofResource(nullptr, entry)};
}

}  // namespace

ResourceBytes ReadResource(const char* name)
{
    FoundEntry res = FindBytes(name);
    if (res.bytes == nullptr)
        return {nullptr, 0};
    return {res.bytes, res.size};
}

SDL_Surface* LoadPngResource(const char* name)
{
    if (SDL_Surface* ready = PrefetchedOrStandIn(ImageFormat::Png, name))
        return ready;
    FoundEntry res = FindBytes(name);
    if (res.bytes == nullptr)
        return nullptr;
    SDL_Surface* image = DecodePng(res.bytes, res.size);
    FreeResource(res.handle);
    return image;
}

SDL_Surface* LoadBmpResource(const char* name)
{
    if (SDL_Surface* ready = PrefetchedOrStandIn(ImageFormat::Bmp, name))
        return ready;
    FoundEntry res = FindBytes(name);
    if (res.bytes == nullptr)
        return nullptr;
    SDL_Surface* image = SDL_LoadBMP_RW(SDL_RWFromMem(const_cast<void*>(res.bytes), static_cast<int>(res.size)), 1);
    FreeResource(res.handle);
    return image;
}

HSTREAM PlayMusicResource(const char* name, bool restart)
{
    FoundEntry res = FindBytes(name);
    if (res.bytes == nullptr)
        return 0;
    HSTREAM stream = BASS_StreamCreateFile(TRUE, res.bytes, 0, res.size, BASS_STREAM_AUTOFREE);
    BASS_ChannelPlay(stream, restart ? TRUE : FALSE);
    return stream;
}
