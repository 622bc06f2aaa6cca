/*
 * Lets scene images be decoded ahead of the loader that asks for them. Two file-wide pointers, one
 * to the store in use and one to the current recorder, steer PrefetchedOrStandIn, which the
 * resource loaders call first. Requests noted by a recorder can be fed to Prepare, which decodes
 * through those same loaders. The guard objects save the previous pointer and restore it, so
 * nested ones must end in reverse order of creation.
 */
#include "media/image_prefetch.h"

#include <algorithm>

#include "media/display_format.h"
#include "media/resources.h"

namespace {

PrefetchedImages* inUse = nullptr;
ImageRequestRecorder* recording = nullptr;

constexpr int kStandInSize = 1;   // pixels
constexpr int kRgbaDepth = 32, kBmpDepth = 24;   // bits per pixel of what each loader gives

// What the loader would give, in its smallest form: 32-bit RGBA for a PNG,
// 24-bit RGB for a BMP.
SDL_Surface* StandIn(ImageFormat format)
{
    if (format == ImageFormat::Png)
        return SDL_CreateRGBSurface(SDL_SWSURFACE, kStandInSize, kStandInSize, kRgbaDepth, 0x000000FF, 0x0000FF00,
                                    0x00FF0000, 0xFF000000);
    return SDL_CreateRGBSurface(SDL_SWSURFACE, kStandInSize, kStandInSize, kBmpDepth, 0x00FF0000, 0x0000FF00,
                                0x000000FF, 0);
}

SDL_Surface* Decode(const ImageRequest& request)
{
    return request.format == ImageFormat::Png ? LoadPngResource(request.name.c_str())
                                              : LoadBmpResource(request.name.c_str());
}

}  // namespace

PrefetchedImages::~PrefetchedImages()
{
    Clear();
    if (inUse == this)
        inUse = nullptr;
}

void PrefetchedImages::Prepare(const ImageRequest& request)
{
    PrefetchedImages* active = inUse;
    inUse = nullptr;  // decode anew, whatever is kept already
    SDL_Surface* image = ConvertForDisplay(Decode(request));
    inUse = active;
    if (image != nullptr)
        prepared_.push_back({request, image});
}

SDL_Surface* PrefetchedImages::Take(ImageFormat format, const char* name)
{
    // Of equal requests the earliest prepared goes first, one per call.
    auto found = std::find_if(prepared_.begin(), prepared_.end(), [&](const Prepared& p) {
        return p.request.format == format && p.request.name == name;
    });
    if (found == prepared_.end())
        return nullptr;
    // Erasing the entry does not free the surface, which now belongs to the caller.
    SDL_Surface* image = found->image;
    prepared_.erase(found);
    return image;
}

void PrefetchedImages::Clear()
{
    for (Prepared& p : prepared_)
        SDL_FreeSurface(p.image);
    prepared_.clear();
}

UsePrefetchedImages::UsePrefetchedImages(PrefetchedImages& images) : previous_(inUse)
{
    inUse = &images;
}

UsePrefetchedImages::~UsePrefetchedImages()
{
    inUse = previous_;
}

ImageRequestRecorder::ImageRequestRecorder() : previous_(recording)
{
    recording = this;
}

ImageRequestRecorder::~ImageRequestRecorder()
{
    recording = previous_;
}

SDL_Surface* PrefetchedOrStandIn(ImageFormat format, const char* name)
{
    // Recording wins over prefetching, so a kept image is not used up by a dry run.
    if (recording != nullptr) {
        recording->requests.push_back({format, name});
        return StandIn(format);
    }
    return inUse != nullptr ? inUse->Take(format, name) : nullptr;
}
