// pngdiff A.png B.png: differing pixels and the channel differences (B - A) of two 8-bit RGB PNGs.
#include <png.h>
#include <cstdio>
#include <cstdlib>
#include <vector>
// Decodes two PNGs to plain 8-bit RGB with libpng's simplified interface and compares them byte by
// byte. The exit code is 0 for equal pixels, 1 for differing pixels or sizes and 2 for an
// unreadable file.
static bool Load(const char* path, png_image& img, std::vector<png_byte>& px)
{
    img = {};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path)) return false;
    img.format = PNG_FORMAT_RGB;
    px.resize(PNG_IMAGE_SIZE(img));
    return png_image_finish_read(&img, nullptr, px.data(), 0, nullptr);
}
int main(int, char** argv)
{
    png_image a, b;
    std::vector<png_byte> pa, pb;
    if (!Load(argv[1], a, pa) || !Load(argv[2], b, pb)) { std::printf("unreadable\n"); return 2; }
    if (a.width != b.width || a.height != b.height) { std::printf("sizes differ\n"); return 1; }
    // Both limits start at 0, so if B is only ever brighter, by up to 3, the output shows 0 and 3.
    long pixels = 0, minD = 0, maxD = 0;
    for (size_t i = 0; i < pa.size(); i += 3) {
        bool any = false;
        for (int c = 0; c < 3; ++c) {
            long d = long(pb[i + c]) - long(pa[i + c]);
            any |= d != 0;
            if (d < minD) minD = d;
            if (d > maxD) maxD = d;
        }
        pixels += any;
    }
    std::printf("%ld %ld %ld\n", pixels, minD, maxD);
    return pixels != 0;
}
