// Block pools of the property tree's lists and map nodes.
#include "PropertyTree.hpp"

#include <cstdlib>
#include <mutex>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KESTRUM_TREE_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define KESTRUM_TREE_POOL 0
#endif
#endif
#ifndef KESTRUM_TREE_POOL
#define KESTRUM_TREE_POOL 1
#endif

namespace Kestrum::Detail {

#if KESTRUM_TREE_POOL

namespace {

// Blocks of 16, 32, ... 512 bytes; a slab holds many blocks of one pool.
constexpr std::size_t g_granule   = 16;
constexpr std::size_t g_classes   = 32;
constexpr std::size_t g_slabBytes = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

// What threads that ended left, taken up again by any thread: chains of free blocks and the
// untouched rests of slabs. Never destroyed: threads may end (and free blocks) during the
// process's exit.
struct SharedPool {
    std::mutex                           mutex;
    std::vector<FreeBlock*>              chains[g_classes];
    std::vector<std::pair<char*, char*>> rests[g_classes];
};

SharedPool& sharedPool()
{
    static SharedPool* s_pool = new SharedPool;
    return *s_pool;
}

// The thread's own pools: plain data, so they stay usable while other thread-local objects are
// destroyed. The model keeps their access free of calls into the dynamic linker.
struct ThreadPools {
    FreeBlock* free[g_classes];
    char*      bump[g_classes];
    char*      bumpEnd[g_classes];
};

constinit thread_local ThreadPools t_pools [[gnu::tls_model("initial-exec")]]{};

// Hands the thread's pools to the shared pool when the thread ends.
struct ThreadPoolsReturn {
    bool armed = false;
    ~ThreadPoolsReturn()
    {
        SharedPool&     shared = sharedPool();
        std::lock_guard lock(shared.mutex);
        for (std::size_t i = 0; i < g_classes; ++i) {
            if (t_pools.free[i])
                shared.chains[i].push_back(t_pools.free[i]);
            if (t_pools.bump[i] != t_pools.bumpEnd[i])
                shared.rests[i].emplace_back(t_pools.bump[i], t_pools.bumpEnd[i]);
            t_pools.free[i] = nullptr;
            t_pools.bump[i] = t_pools.bumpEnd[i] = nullptr;
        }
    }
};

thread_local ThreadPoolsReturn t_return;

// The thread's free list of the class is empty: the next block of its slab, else what ended
// threads left, else a new slab.
void* refill(std::size_t cls)
{
    ThreadPools&      pools     = t_pools;
    const std::size_t blockSize = (cls + 1) * g_granule;
    if (pools.bumpEnd[cls] - pools.bump[cls] < static_cast<std::ptrdiff_t>(blockSize)) {
        t_return.armed = true; // registers the hand-over at the thread's end
        bool refilled  = false;
        {
            SharedPool&     shared = sharedPool();
            std::lock_guard lock(shared.mutex);
            if (!shared.chains[cls].empty()) {
                FreeBlock* head = shared.chains[cls].back();
                shared.chains[cls].pop_back();
                pools.free[cls] = head->next;
                return head;
            }
            if (!shared.rests[cls].empty()) {
                std::tie(pools.bump[cls], pools.bumpEnd[cls]) = shared.rests[cls].back();
                shared.rests[cls].pop_back();
                refilled = true;
            }
        }
        if (!refilled) {
            char* slab = static_cast<char*>(std::malloc(g_slabBytes));
            if (!slab)
                throw std::bad_alloc();
            pools.bump[cls]    = slab;
            pools.bumpEnd[cls] = slab + g_slabBytes / blockSize * blockSize;
        }
    }
    void* block = pools.bump[cls];
    pools.bump[cls] += blockSize;
    return block;
}

}

void* allocateTreeBlock(std::size_t size)
{
    if (size == 0 || size > g_granule * g_classes)
        return ::operator new(size);
    const std::size_t cls   = (size - 1) / g_granule;
    ThreadPools&      pools = t_pools;
    if (FreeBlock* block = pools.free[cls]) {
        pools.free[cls] = block->next;
        return block;
    }
    return refill(cls);
}

void freeTreeBlock(void* block, std::size_t size) noexcept
{
    if (size == 0 || size > g_granule * g_classes) {
        ::operator delete(block);
        return;
    }
    const std::size_t cls   = (size - 1) / g_granule;
    auto*             entry = static_cast<FreeBlock*>(block);
    if (!t_pools.free[cls])
        t_return.armed = true; // a thread that only frees hands its blocks over too
    entry->next       = t_pools.free[cls];
    t_pools.free[cls] = entry;
}

#else

// Sanitizer builds see every block on its own.
void* allocateTreeBlock(std::size_t size)
{
    return ::operator new(size);
}

void freeTreeBlock(void* block, std::size_t) noexcept
{
    ::operator delete(block);
}

#endif

}
