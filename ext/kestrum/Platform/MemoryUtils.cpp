#include "MemoryUtils.hpp"

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__) && defined(__linux__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define KESTRUM_GLIBC_HEAP 1
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#undef KESTRUM_GLIBC_HEAP
#endif
#endif

namespace Kestrum {

bool growHeapInLargeSteps(size_t step) noexcept
{
#ifdef KESTRUM_GLIBC_HEAP
    const int stepArg = static_cast<int>(step > (size_t(1) << 30) ? (size_t(1) << 30) : step);
    // Blocks of any size below the step come from the heap, and the heap is never trimmed: the
    // memory goes back to the system at exit.
    if (mallopt(M_MMAP_THRESHOLD, stepArg) != 1 || mallopt(M_TRIM_THRESHOLD, stepArg * 2) != 1
        || mallopt(M_TOP_PAD, stepArg) != 1)
        return false;
    // Grow the heap once now, by the step, so the new part can be advised as a whole.
    auto* const before = static_cast<char*>(sbrk(0));
    void* const block  = std::malloc(size_t(256) << 10);
    // Keeps the compiler from dropping the pair of calls.
    asm volatile("" : : "r"(block) : "memory");
    auto* const after = static_cast<char*>(sbrk(0));
    std::free(block);
    if (before == reinterpret_cast<char*>(-1) || after <= before)
        return true;
    const auto page  = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = (reinterpret_cast<uintptr_t>(before) + page - 1) & ~(page - 1);
    const auto end   = reinterpret_cast<uintptr_t>(after) & ~(page - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    return true;
#else
    (void)step;
    return false;
#endif
}

}
