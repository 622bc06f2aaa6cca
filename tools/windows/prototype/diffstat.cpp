// diffstat A.raw B.raw: channel differences of two XRGB dumps (low 3 bytes of each pixel).
#include <cstdio>
#include <cstdlib>
#include <vector>
// Reads two dumps in step, one pixel at a time, and counts how often each channel difference
// occurs. It stops when either file ends, so a longer file's tail is not compared.
int main(int, char** argv)
{
    FILE* a = std::fopen(argv[1], "rb");
    FILE* b = std::fopen(argv[2], "rb");
    long hist[512] = {0};
    long pixels = 0, diffPixels = 0;
    unsigned pa, pb;
    while (std::fread(&pa, 4, 1, a) == 1 && std::fread(&pb, 4, 1, b) == 1) {
        ++pixels;
        bool any = false;
        for (int sh = 0; sh < 24; sh += 8) {
            int d = int((pb >> sh) & 0xFF) - int((pa >> sh) & 0xFF);
            // Differences run from -255 to 255 and the offset keeps the index positive: -3 lands
            // in bin 253, and equal channels land in 256.
            hist[d + 256]++;
            any |= d != 0;
        }
        diffPixels += any;
    }
    std::printf("%ld of %ld pixels differ; channel difference (second - first):", diffPixels, pixels);
    for (int i = 0; i < 512; ++i)
        if (hist[i] && i != 256)
            std::printf(" %+d:%ld", i - 256, hist[i]);
    std::printf("\n");
}
