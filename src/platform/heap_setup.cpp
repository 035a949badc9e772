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

// The sizes in which free stretches are taken, longest first: an eighth of
// an octave apart down to 64 kB, then 1 kB apart down to the shortest
// stretch that can still hold a whole page past its ends. What is left of a
// stretch past its piece, when shorter than that, stays with its pages: 4 kB
// apart, that was most often the last page of a stretch below 64 kB.
const std::vector<std::size_t>& pieceSizes() {
    static const std::vector<std::size_t> sizes = [] {
        std::vector<std::size_t> made;
        for (double size = 1 << 20; size >= (1 << 16); size /= 1.0905077327)  // 2^(1/8)
            made.push_back(std::size_t(size) & ~std::size_t(15));
        for (std::size_t size = 60 << 10; size >= (5 << 10); size -= 1 << 10) made.push_back(size);
        return made;
    }();
    return sizes;
}

// The lengths of the free stretches that were taken in more than one piece,
// longest first, from the pieces in address order. Pieces cut from one
// stretch lie end to end, a chunk header apart; a free stretch just before
// the first (one too short to be taken) merges with them again once they are
// freed, and its length is in the first piece's header, as its neighbour's.
std::vector<std::size_t> cutStretches(const auto& pieces) {
    // The C library's chunk: the previous chunk's length when that one is
    // free, then this one's length, whose lowest bit says the previous one
    // is in use; then what the caller sees. A request of a multiple of 16
    // bytes takes a chunk 16 bytes longer.
    constexpr std::size_t header = 2 * sizeof(std::size_t);
    constexpr std::size_t previousInUse = 1;
    std::vector<std::size_t> lengths;
    for (std::size_t i = 0; i < pieces.size();) {
        std::size_t last = i;
        while (last + 1 < pieces.size() &&
               pieces[last + 1].at == pieces[last].at + pieces[last].size + header)
            ++last;
        if (last > i) {
            const auto* chunk = reinterpret_cast<const std::size_t*>(pieces[i].at - header);
            std::size_t length = std::size_t(pieces[last].at + pieces[last].size - pieces[i].at);
            if (!(chunk[1] & previousInUse)) length += chunk[0];
            lengths.push_back(length);
        }
        i = last + 1;
    }
    std::sort(lengths.rbegin(), lengths.rend());
    return lengths;
}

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
    struct Piece {
        char* at;
        std::size_t size;
    };
    std::vector<Piece> blocks;
    blocks.reserve(4096);
    // Takes a free stretch of `size` bytes and gives its pages back; false
    // when there is none left inside the heap as it stood.
    const auto takePiece = [&](std::size_t size) {
        const auto* end = static_cast<const char*>(sbrk(0));
        auto* block = static_cast<char*>(std::malloc(size));
        if (!block) return false;
        if (end != heapEnd || static_cast<const char*>(sbrk(0)) != heapEnd || block < heapStart ||
            block + size > heapEnd || taken > std::size_t(heapEnd - heapStart)) {
            std::free(block);
            return false;
        }
        blocks.push_back({block, size});
        taken += size;
        // The block's first and last bytes are the heap's to write when it
        // is freed: the pages that hold them stay.
        const std::uintptr_t from = (std::uintptr_t(block) + 64 + page - 1) & ~(page - 1);
        const std::uintptr_t to = (std::uintptr_t(block) + size - 64) & ~(page - 1);
        if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
        return true;
    };
    // Long stretches first, then what is left of them and between live
    // blocks. A stretch cut in two keeps the page where the pieces meet (the
    // later piece's header lives there), so the sizes come close together: a
    // stretch is taken in one piece, or in a few, rather than cut in many.
    // Each piece costs one short hold of the lock to take it, one to free it,
    // and one system call outside it.
    for (const std::size_t size : pieceSizes()) {
        while (takePiece(size)) {
        }
        heapEnd = static_cast<const char*>(sbrk(0));
    }
    // Freed in address order, each next to the one before: they merge back
    // into the stretches they came from, whole again.
    std::sort(blocks.begin(), blocks.end(),
              [](const Piece& a, const Piece& b) { return a.at < b.at; });
    const std::vector<std::size_t> cut = cutStretches(blocks);
    const auto freeAll = [&] {
        for (const Piece& block : blocks) std::free(block.at);
        blocks.clear();
        taken = 0;
        heapEnd = static_cast<const char*>(sbrk(0));
    };
    freeAll();
    // Each stretch that was cut is then taken once more in one piece, which
    // gives back the pages where its pieces met: one in every stretch that
    // fell between two sizes. The longest first, so that none is cut again
    // for a shorter one. One that comes from elsewhere, or is now mapped on
    // its own, only keeps those pages.
    for (const std::size_t length : cut) takePiece(length);
    freeAll();
    // The heap's top was cut in pieces too, each round ending past it, and
    // the C library gives it back by itself only past a threshold that grows
    // with the largest mapped block ever freed: one last piece takes it
    // whole, and with it the pages where those pieces met. Finding its
    // length walks the free lists under the lock, once.
    const std::size_t top = mallinfo2().keepcost;
    if (top > 4 * page && takePiece(top - 2 * page)) freeAll();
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

void handBackThreadCache() {
#if defined(__GLIBC__)
    if (__sanitizer_get_heap_size) return;
    // The cache's sizes: chunks of 32 to 1040 bytes, 16 apart, seven of each.
    // A request of a chunk's length less 16 bytes takes a chunk of that length.
    constexpr int kSizes = 64;
    constexpr int kKept = 7;
    for (int i = 0; i < kSizes; ++i) {
        const std::size_t request = std::size_t(32 + 16 * i - 16);
        void* cached[kKept];
        void* fresh[kKept];
        // The first ones empty the cache; the next come from the heap. Freed
        // in the other order, the fresh ones fill the cache again and the
        // cached ones, with it full, go back to the heap.
        for (void*& block : cached) block = std::malloc(request);
        for (void*& block : fresh) block = std::malloc(request);
        for (void* block : fresh) std::free(block);
        for (void* block : cached) std::free(block);
    }
#endif
}
