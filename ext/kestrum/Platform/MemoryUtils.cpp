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

#ifdef KESTRUM_GLIBC_HEAP
namespace {

constexpr uintptr_t g_hugePage = uintptr_t(2) << 20;

// Keeps the compiler from dropping an allocation whose block is never used.
void keep(void* block)
{
    asm volatile("" : : "r"(block) : "memory");
}

}
#endif

bool growHeapInLargeSteps(size_t step, bool hugePages) noexcept
{
#ifdef KESTRUM_GLIBC_HEAP
    const int stepArg = static_cast<int>(step > (size_t(1) << 30) ? (size_t(1) << 30) : step);
    // Blocks of any size below the step come from the heap, and the heap is never trimmed: the
    // memory goes back to the system at exit.
    if (mallopt(M_MMAP_THRESHOLD, stepArg) != 1 || mallopt(M_TRIM_THRESHOLD, stepArg * 2) != 1
        || mallopt(M_TOP_PAD, stepArg) != 1)
        return false;
    if (!hugePages)
        return true;
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // A huge page backs only a whole aligned 2 MB range that nothing touched before the advice. So
    // the break is moved to a little below the next 2 MB boundary (what lies between stays
    // untouched), and the heap grown from there by a block larger than all free space, which no
    // free chunk can hold: the allocator writes its headers below the boundary only.
    const struct mallinfo2 info    = mallinfo2();
    const size_t           request = info.fordblks + info.fsmblks + 64;
    if (request > step / 2)
        return true;
    const uintptr_t below    = (request + 256 + page - 1) & ~(page - 1);
    const auto      before   = reinterpret_cast<uintptr_t>(sbrk(0));
    const auto      boundary = (before + below + g_hugePage - 1) & ~(g_hugePage - 1);
    if (before == uintptr_t(-1) || sbrk(static_cast<intptr_t>(boundary - below - before)) == reinterpret_cast<void*>(-1))
        return true;
    const auto start = reinterpret_cast<uintptr_t>(sbrk(0));
    void*      block = std::malloc(request);
    keep(block);
    const auto end = reinterpret_cast<uintptr_t>(sbrk(0)) & ~(page - 1);
    std::free(block);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    return true;
#else
    (void)step;
    (void)hugePages;
    return false;
#endif
}

}
