// The memory the scenes' images are kept in.
#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "media/image_memory.h"

#if defined(__GLIBC__)
// Image-sized blocks are served from the heap, which keeps what is freed, so
// a scene change reuses memory the process has already touched.
TEST(ReserveImageMemory, KeepsFreedImageMemoryForTheNextScene)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator stands in for the C library's heap";
#endif
    ReserveImageMemory();
    int calls = 0;
    while (WarmImageMemory() && calls < 100)
        ++calls;
    EXPECT_LT(calls, 100) << "the warm-up ends";
    EXPECT_FALSE(WarmImageMemory()) << "and stays ended";
    struct mallinfo2 before = mallinfo2();
    EXPECT_GE(before.arena, size_t{16} << 20) << "the heap holds the reserve";
    const size_t imageBytes = 800 * 600 * 4;
    void* image = std::malloc(imageBytes);
    ASSERT_NE(image, nullptr);
    struct mallinfo2 during = mallinfo2();
    std::free(image);
    struct mallinfo2 after = mallinfo2();
    EXPECT_EQ(during.hblkhd, before.hblkhd) << "not a separate mapping";
    EXPECT_EQ(after.arena, during.arena) << "nothing given back";
}
#endif
