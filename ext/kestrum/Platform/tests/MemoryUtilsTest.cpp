#include "MemoryUtils.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

using namespace Kestrum;

// After the call, a block far above the C library's usual mapping threshold comes from the heap
// (below the break), is reused once freed, and the heap's new part carries the huge-page advice.
TEST(MemoryUtils, LargeBlocksComeFromTheAdvisedHeap)
{
    if (!growHeapInLargeSteps(size_t(16) << 20))
        GTEST_SKIP() << "the allocator is not the C library's heap";
    const size_t size  = size_t(4) << 20;
    void*        first = std::malloc(size);
    ASSERT_NE(first, nullptr);
    EXPECT_LT(static_cast<char*>(first) + size, static_cast<char*>(sbrk(0)));
    std::free(first);
    void* again = std::malloc(size);
    EXPECT_EQ(again, first);
    std::free(again);

    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled"))
        return;
    std::ifstream smaps("/proc/self/smaps");
    std::string   line;
    bool          inHeap = false, advised = false;
    while (std::getline(smaps, line)) {
        if (line.find('-') != std::string::npos && line.find(':') != std::string::npos && !line.starts_with("VmFlags"))
            inHeap = line.ends_with("[heap]");
        else if (inHeap && line.starts_with("VmFlags:") && line.find(" hg") != std::string::npos)
            advised = true;
    }
    EXPECT_TRUE(advised);
}
