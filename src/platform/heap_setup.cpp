#include "platform/heap_setup.h"

// Any C library header says which C library this is (__GLIBC__): without one
// the test below is always false and the set-up silently does nothing.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>  // madvise
#include <unistd.h>    // sbrk, sysconf

#include <algorithm>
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

void returnFreedHeapMemory() {
#if defined(__GLIBC__)
    if (__sanitizer_get_heap_size) return;
    // One at a time: two at once would only take each other's pieces.
    static std::mutex running;
    const std::lock_guard<std::mutex> alone(running);
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    // The heap is one stretch from its start to the break; a block outside it
    // (a large one, mapped on its own) or one that moved the break (the free
    // stretches of that size are all taken) ends a size's round.
    const auto* heapEnd = static_cast<const char*>(sbrk(0));
    const char* heapStart = heapEnd - mallinfo2().arena;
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
#endif
}
