#include <cstdlib>
#include <cstring>

#include "platform/debug_print.h"
#include "frame/frame.h"
#include "media/resources.h"

namespace {

constexpr int kMaskBitsPerByte = 8;

// The window keeps using the icon and its mask until the process ends. They
// are held here, where they stay reachable, and replaced if the icon is set again.
struct WindowIcon {
    SDL_Surface* surface = nullptr;
    Uint8* mask = nullptr;
};
WindowIcon windowIcon;

}  // namespace

Uint8* BuildIconMask(SDL_Surface* icon)
{
    if (icon->w % kMaskBitsPerByte != 0) {
        DebugPrint("Icon width must be a multiple of 8\n");
        return nullptr;
    }
    if (icon->format->palette == nullptr) {
        DebugPrint("Icon file must have a palette.\n");
        return nullptr;
    }
    int pixels = icon->w * icon->h;
    auto* mask = static_cast<Uint8*>(std::malloc(static_cast<size_t>(pixels / kMaskBitsPerByte)));
    if (mask == nullptr) {
        DebugPrint("malloc() failed while loading icon: %s\n", SDL_GetError());
        return nullptr;
    }
    std::memset(mask, 0, static_cast<size_t>(pixels / kMaskBitsPerByte));
    Uint32 key = SDL_MapRGB(icon->format, 255, 0, 0);
    SDL_LockSurface(icon);
    for (int i = 0; i < pixels; ++i) {
        // Rows are addressed through the pitch, so a padded surface is read right too.
        const Uint8* row = static_cast<const Uint8*>(icon->pixels) + (i / icon->w) * icon->pitch;
        if (row[i % icon->w] != key)
            mask[i / kMaskBitsPerByte] |= 1;
        if ((i + 1) % kMaskBitsPerByte != 0)
            mask[(i + 1) / kMaskBitsPerByte] <<= 1;
    }
    SDL_UnlockSurface(icon);
    return mask;
}

SDL_Surface* LoadWindowIcon()
{
    SDL_Surface* loaded = LoadBmpResource("IDR_ICON");
    if (loaded == nullptr) {
        DebugPrint("Unable to load icon: %s\n", SDL_GetError());
        return nullptr;
    }
    Uint8* built = BuildIconMask(loaded);
    if (built == nullptr) {
        SDL_FreeSurface(loaded);
        return nullptr;
    }
    SDL_WM_SetIcon(loaded, built);
    SDL_FreeSurface(windowIcon.surface);
    std::free(windowIcon.mask);
    windowIcon = {loaded, built};
    return loaded;
}
