#include "media/image_memory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#endif

namespace {

// The largest scene, the first credits page with its 21 animation frames in
// the display's format, holds about 11 MB, and its images are prepared while
// the bed's 4 MB are still shown; the rest is room for the decoding of an
// image while the previous one is converted.
constexpr size_t kReserveBytes = size_t{24} << 20;
// Blocks up to this size come from the heap and stay in it when freed.
constexpr int kHeapBlockLimitBytes = 32 << 20;  // glibc's largest accepted value
constexpr size_t kPageBytes = 4096;
constexpr size_t kWarmStepBytes = size_t{2} << 20;  // one huge page
constexpr uintptr_t kHugePageBytes = uintptr_t{2} << 20;

bool reserved = false;
char* reserve = nullptr;  // allocated, not yet handed back
size_t warmed = 0;        // bytes of the reserve touched so far

#if defined(__GLIBC__)
void AskForHugePages(char* block, size_t size)
{
#if defined(MADV_HUGEPAGE)
    uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size) & ~(kHugePageBytes - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);  // a refusal only costs speed
#else
    (void)block;
    (void)size;
#endif
}
#endif

}  // namespace

void ReserveImageMemory()
{
    if (reserved)
        return;
    reserved = true;
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kHeapBlockLimitBytes);
    mallopt(M_TRIM_THRESHOLD, kHeapBlockLimitBytes * 2);
    reserve = static_cast<char*>(std::malloc(kReserveBytes));
    if (reserve != nullptr)
        AskForHugePages(reserve, kReserveBytes);
#endif
}

bool WarmImageMemory()
{
    if (reserve == nullptr)
        return false;
    size_t end = warmed + kWarmStepBytes < kReserveBytes ? warmed + kWarmStepBytes : kReserveBytes;
    for (; warmed < end; warmed += kPageBytes)
        static_cast<volatile char*>(reserve)[warmed] = 0;
    if (warmed < kReserveBytes)
        return true;
    std::free(reserve);
    reserve = nullptr;
    return false;
}
