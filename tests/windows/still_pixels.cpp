// Compares a screenshot with reference frames where the picture stands still,
// for the live tests of the Windows program (live_test.sh).
//
//   vornak-still-pixels SHOT REFERENCES WIDTH HEIGHT
//
// SHOT holds one frame, REFERENCES one or more, each raw 8-bit RGB, rows top
// first. A pixel is still when every reference frame has the same colour
// there and so do its neighbours up to kMovementMargin pixels away: a moving
// picture can stand a little off the references' path in the shot (the
// creature's jolts on the beats step once per frame drawn, and a live run
// draws fewer frames than the capture tool's 60 a second). Prints one line:
//   frames N still S drawn D differing X [first x,y shot r,g,b reference r,g,b]
// drawn: still pixels not of the colour of the first reference's top-left
// corner (the background); differing: still pixels of another colour in the
// shot. Status 0 when the files could be read, 2 otherwise.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kBytesPerPixel = 3;
constexpr int kMovementMargin = 8;  // pixels: more than a jolt moves the creature

std::string ReadAll(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool SamePixel(const std::string& a, size_t i, const std::string& b, size_t j)
{
    return a.compare(i, kBytesPerPixel, b, j, kBytesPerPixel) == 0;
}

int Level(const std::string& bytes, size_t at)
{
    return static_cast<unsigned char>(bytes[at]);
}

// Whether each pixel changes between the reference frames.
std::vector<bool> Moving(const std::string& references, size_t frameBytes)
{
    const size_t frames = references.size() / frameBytes;
    std::vector<bool> moving(frameBytes / kBytesPerPixel);
    for (size_t at = 0; at < frameBytes; at += kBytesPerPixel) {
        for (size_t f = 1; f < frames && !moving[at / kBytesPerPixel]; ++f)
            moving[at / kBytesPerPixel] = !SamePixel(references, at, references, f * frameBytes + at);
    }
    return moving;
}

// Marks every pixel within `margin` of a marked one (a square around each).
std::vector<bool> Widened(const std::vector<bool>& marked, int width, int height, int margin)
{
    std::vector<bool> rows(marked.size()), out(marked.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int dx = -margin; dx <= margin && !rows[y * width + x]; ++dx)
                rows[y * width + x] = x + dx >= 0 && x + dx < width && marked[y * width + x + dx];
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int dy = -margin; dy <= margin && !out[y * width + x]; ++dy)
                out[y * width + x] = y + dy >= 0 && y + dy < height && rows[(y + dy) * width + x];
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: vornak-still-pixels SHOT REFERENCES WIDTH HEIGHT\n");
        return 2;
    }
    const std::string shot = ReadAll(argv[1]);
    const std::string references = ReadAll(argv[2]);
    const size_t frameBytes = static_cast<size_t>(std::atoi(argv[3])) * std::atoi(argv[4]) * kBytesPerPixel;
    if (frameBytes == 0 || shot.size() != frameBytes || references.empty() || references.size() % frameBytes != 0) {
        std::fprintf(stderr, "vornak-still-pixels: %zu bytes of shot and %zu of references for frames of %zu\n",
                     shot.size(), references.size(), frameBytes);
        return 2;
    }
    const size_t frames = references.size() / frameBytes;
    const int width = std::atoi(argv[3]);
    const int height = std::atoi(argv[4]);
    const std::vector<bool> moving = Widened(Moving(references, frameBytes), width, height, kMovementMargin);
    long still = 0, drawn = 0, differing = 0;
    std::string first;
    for (size_t at = 0; at < frameBytes; at += kBytesPerPixel) {
        if (moving[at / kBytesPerPixel])
            continue;
        ++still;
        drawn += !SamePixel(references, at, references, 0);
        if (SamePixel(shot, at, references, at))
            continue;
        if (differing++ == 0) {
            size_t pixel = at / kBytesPerPixel;
            first = " first " + std::to_string(pixel % width) + "," + std::to_string(pixel / width) + " shot " +
                    std::to_string(Level(shot, at)) + "," + std::to_string(Level(shot, at + 1)) + "," +
                    std::to_string(Level(shot, at + 2)) + " reference " + std::to_string(Level(references, at)) +
                    "," + std::to_string(Level(references, at + 1)) + "," + std::to_string(Level(references, at + 2));
        }
    }
    std::printf("frames %zu still %ld drawn %ld differing %ld%s\n", frames, still, drawn, differing, first.c_str());
    return 0;
}
