#include "platform/heap_setup.h"

// Any C library header says which C library this is (__GLIBC__): without one
// the test below is always false and the set-up silently does nothing.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>  // madvise
#include <unistd.h>    // sbrk, sysconf

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// Defined by a sanitizer's runtime, whose own allocator then serves every
// malloc: the C library's heap is not the one in use.
extern "C" size_t __sanitizer_get_heap_size() __attribute__((weak));
#endif

void setUpHeap() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}

#if defined(__GLIBC__)
namespace {

void giveBackFreeStretches() {
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    // The heap is one stretch from its start to the break; a block outside it
    // (a large one, mapped on its own) or one that moved the break (the free
    // stretches of that size are all taken) ends a size's round.
    const auto* heapEnd = static_cast<const char*>(sbrk(0));
    // Where the heap starts never changes; finding it walks every free list
    // under the heap's lock, so once is enough.
    static std::atomic<const char*> start{nullptr};
    const char* heapStart = start.load();
    if (!heapStart) {
        const std::size_t arena = mallinfo2().arena;
        if (arena == 0) return;
        heapStart = heapEnd - arena;
        // Kept only when the heap did not grow meanwhile, which would put
        // the start too low.
        if (sbrk(0) == heapEnd) start.store(heapStart);
    }
    std::size_t taken = 0;
    std::vector<void*> blocks;
    blocks.reserve(4096);
    // Long stretches in few pieces first, then what is left between live
    // blocks. Each piece costs one short hold of the lock to take it, one to
    // free it, and one system call outside it.
    for (const std::size_t size : {std::size_t(1) << 20, std::size_t(1) << 18, std::size_t(1) << 16,
                                   std::size_t(1) << 14, std::size_t(1) << 13}) {
        for (;;) {
            const auto* end = static_cast<const char*>(sbrk(0));
            auto* block = static_cast<char*>(std::malloc(size));
            if (!block) break;
            if (end != heapEnd || static_cast<const char*>(sbrk(0)) != heapEnd ||
                block < heapStart || block + size > heapEnd ||
                taken > std::size_t(heapEnd - heapStart)) {
                std::free(block);
                break;
            }
            blocks.push_back(block);
            taken += size;
            // The block's first and last bytes are the heap's to write when
            // it is freed: the pages that hold them stay.
            const std::uintptr_t from = (std::uintptr_t(block) + 64 + page - 1) & ~(page - 1);
            const std::uintptr_t to = (std::uintptr_t(block) + size - 64) & ~(page - 1);
            if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
        }
        heapEnd = static_cast<const char*>(sbrk(0));
    }
    // Freed in address order, each next to the one before: they merge back
    // into the stretches they came from.
    std::sort(blocks.begin(), blocks.end());
    for (void* block : blocks) std::free(block);
}

}  // namespace
#endif

void returnFreedHeapMemory() {
#if defined(__GLIBC__)
    if (__sanitizer_get_heap_size) return;
    // One at a time, since two at once would only take each other's pieces;
    // and a caller who finds one running leaves at once, its turn taken by
    // that one's next round, rather than hold a pool's worker for seconds.
    static std::atomic<bool> asked{false};
    static std::mutex running;
    asked.store(true);
    for (;;) {
        std::unique_lock<std::mutex> alone(running, std::try_to_lock);
        if (!alone.owns_lock()) return;
        while (asked.exchange(false)) giveBackFreeStretches();
        alone.unlock();
        // Asked while this one ended its last round: that caller left.
        if (!asked.load()) return;
    }
#endif
}
