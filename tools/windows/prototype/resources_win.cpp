/*
 * Looks up images and music embedded in the executable as RCDATA and passes their bytes to a PNG,
 * BMP or BASS decoder. The loaders share one lookup, and each returns null or 0 when it finds
 * nothing.
 */
#include "media/resources.h"

#include <windows.h>
#include "png_decode.h"

#include "platform/win_resources.h"

namespace {

struct ResourceBytes {
    HGLOBAL handle;  // the bytes themselves (LockResource), not the Win32 handle
    DWORD size;
};

ResourceBytes FindBytes(const char* name)
{
    // The null module means the process's own executable, so resources inside a DLL are not found.
    HRSRC entry = FindResourceA(nullptr, name, RT_RCDATA);
    if (entry == nullptr)
        return {nullptr, 0};
    HGLOBAL loaded = LoadResource(nullptr, entry);
    if (loaded == nullptr)
        return {nullptr, 0};
    return {LockResource(loaded), SizeofResource(nullptr, entry)};
}

}  // namespace

SDL_Surface* LoadPngResource(const char* name)
{
    ResourceBytes res = FindBytes(name);
    if (res.handle == nullptr)
        return nullptr;
    return DecodePng(res.handle, res.size);
}

SDL_Surface* LoadBmpResource(const char* name)
{
    ResourceBytes res = FindBytes(name);
    if (res.handle == nullptr)
        return nullptr;
    // The final 1 makes SDL close the RWops, even when decoding fails.
    SDL_Surface* image = SDL_LoadBMP_RW(SDL_RWFromMem(res.handle, static_cast<int>(res.size)), 1);
    FreeResource(res.handle);
    return image;
}

HSTREAM PlayMusicResource(const char* name, bool restart)
{
    ResourceBytes res = FindBytes(name);
    if (res.handle == nullptr)
        return 0;
    // BASS plays straight from this memory and frees the stream when it ends or is stopped,
    // invalidating the returned handle.
    HSTREAM stream = BASS_StreamCreateFile(TRUE, res.handle, 0, res.size, BASS_STREAM_AUTOFREE);
    BASS_ChannelPlay(stream, restart ? TRUE : FALSE);
    return stream;
}
