// The pictures are stored so that they decode fast: no row of an embedded PNG
// uses the Average or Paeth filter, whose undoing is most of the time a PNG
// takes to decode (tools/render_art.sh writes them so).
// Needs Linux: the committed resource files themselves, the same bytes on every platform.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/embedded_resources.h"
#include "platform/resource_store.h"

namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr int kFilterAverage = 3;
constexpr int kFilterPaeth = 4;

struct PngLayout {
    unsigned width = 0, height = 0;
    int bytesPerPixel = 0;  // 8-bit channels only
    bool interlaced = false;
    std::vector<unsigned char> compressed;  // the IDAT chunks joined
};

unsigned BigEndian(const unsigned char* p)
{
    return (unsigned{p[0]} << 24) | (unsigned{p[1]} << 16) | (unsigned{p[2]} << 8) | p[3];
}

bool ReadPng(const unsigned char* bytes, size_t size, PngLayout& png)
{
    if (size < 8 || std::memcmp(bytes, kPngSignature, 8) != 0)
        return false;
    for (size_t at = 8; at + 12 <= size;) {
        unsigned length = BigEndian(bytes + at);
        std::string type(reinterpret_cast<const char*>(bytes + at + 4), 4);
        const unsigned char* data = bytes + at + 8;
        if (at + 12 + length > size)
            return false;
        if (type == "IHDR") {
            png.width = BigEndian(data);
            png.height = BigEndian(data + 4);
            int channels = data[9] == 6 ? 4 : data[9] == 2 ? 3 : data[9] == 4 ? 2 : 1;
            if (data[8] != 8)
                return false;
            png.bytesPerPixel = channels;
            png.interlaced = data[12] == 1;
        } else if (type == "IDAT") {
            png.compressed.insert(png.compressed.end(), data, data + length);
        }
        at += 12 + length;
    }
    return png.width > 0;
}

std::vector<unsigned char> Inflate(const std::vector<unsigned char>& compressed)
{
    std::vector<unsigned char> out;
    z_stream z{};
    inflateInit(&z);
    z.next_in = const_cast<unsigned char*>(compressed.data());
    z.avail_in = static_cast<uInt>(compressed.size());
    unsigned char buffer[1 << 16];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    }
    inflateEnd(&z);
    return status == Z_STREAM_END ? out : std::vector<unsigned char>{};
}

struct Pass {
    unsigned x0, y0, dx, dy;
};

// The filter byte of every row, through the seven passes of an interlaced
// picture; empty when the data is short.
std::vector<int> RowFilters(const PngLayout& png, const std::vector<unsigned char>& raw)
{
    const std::vector<Pass> passes = png.interlaced
        ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
        : std::vector<Pass>{{0, 0, 1, 1}};
    std::vector<int> filters;
    size_t at = 0;
    for (const Pass& p : passes) {
        unsigned w = png.width > p.x0 ? (png.width - p.x0 + p.dx - 1) / p.dx : 0;
        unsigned h = png.height > p.y0 ? (png.height - p.y0 + p.dy - 1) / p.dy : 0;
        if (w == 0 || h == 0)
            continue;
        for (unsigned row = 0; row < h; ++row) {
            if (at >= raw.size())
                return {};
            filters.push_back(raw[at]);
            at += 1 + size_t{w} * png.bytesPerPixel;
        }
    }
    return at == raw.size() ? filters : std::vector<int>{};
}

}  // namespace

TEST(PngStorage, NoEmbeddedPictureUsesTheAverageOrPaethFilter)
{
    int pictures = 0;
    for (const ResourceEntry* e = EmbeddedResources; e->name != nullptr; ++e) {
        PngLayout png;
        if (!ReadPng(e->bytes, e->size, png))
            continue;  // not a PNG
        ++pictures;
        std::vector<int> filters = RowFilters(png, Inflate(png.compressed));
        ASSERT_FALSE(filters.empty()) << e->name << ": rows do not match the header";
        int costly = 0;
        for (int f : filters)
            costly += f == kFilterAverage || f == kFilterPaeth;
        EXPECT_EQ(costly, 0) << e->name << ": " << costly << " of " << filters.size() << " rows";
    }
    EXPECT_GT(pictures, 0) << "the embedded table holds the show's PNG pictures";
}
