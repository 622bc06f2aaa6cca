// Images decoded, and made ready for the display, before a loader asks for
// them: a scene's images can then be prepared over the frames before it
// starts instead of all inside the frame that starts it. The pixels are the
// same either way.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

enum class ImageFormat { Png, Bmp };

// One image a scene loads.
struct ImageRequest {
    ImageFormat format;
    std::string name;   // resource entry
};

class PrefetchedImages {
public:
    PrefetchedImages() = default;
    ~PrefetchedImages();
    PrefetchedImages(const PrefetchedImages&) = delete;
    PrefetchedImages& operator=(const PrefetchedImages&) = delete;

    // Loads the image and converts it for the display; keeps it for Take.
    // An image that cannot be loaded is not kept: its loader fails again.
    void Prepare(const ImageRequest& request);
    // The kept image of that entry, handed over; null when there is none.
    SDL_Surface* Take(ImageFormat format, const char* name);
    // Frees every image not taken.
    void Clear();

private:
    struct Prepared {
        ImageRequest request;
        SDL_Surface* image;
    };
    std::vector<Prepared> prepared_;
};

// While alive, the loaders hand out the images kept by `images` before they
// decode anything.
class UsePrefetchedImages {
public:
    explicit UsePrefetchedImages(PrefetchedImages& images);
    ~UsePrefetchedImages();
    UsePrefetchedImages(const UsePrefetchedImages&) = delete;
    UsePrefetchedImages& operator=(const UsePrefetchedImages&) = delete;

private:
    PrefetchedImages* previous_;
};

// While alive, the loaders decode nothing: they note what they are asked for,
// in order, and hand out a 1 x 1 stand-in of the format they would give, so
// that whatever the caller does with the images runs as it would.
class ImageRequestRecorder {
public:
    ImageRequestRecorder();
    ~ImageRequestRecorder();
    ImageRequestRecorder(const ImageRequestRecorder&) = delete;
    ImageRequestRecorder& operator=(const ImageRequestRecorder&) = delete;

    std::vector<ImageRequest> requests;

private:
    ImageRequestRecorder* previous_;
};

// For the loaders: the image the current prefetch or recorder has for the
// request, or null when the loader is to decode it itself.
SDL_Surface* PrefetchedOrStandIn(ImageFormat format, const char* name);
