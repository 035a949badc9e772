// The blocks that the C library keeps for the thread that freed them go
// back to the heap when asked, and their pages with the stretches around.
#include <QTest>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/mman.h>  // mincore
#include <unistd.h>    // sysconf

#include "platform/heap_setup.h"

// Defined by a sanitizer's runtime, whose own allocator then serves every
// malloc.
extern "C" size_t __sanitizer_get_heap_size() __attribute__((weak));

class TestThreadCache : public QObject {
    Q_OBJECT
private slots:
    // A freed small block that the C library keeps for the thread that freed
    // it is in use to the heap: lying between two free stretches, it kept
    // its page and the two apart. Handed back, the three are one stretch,
    // and its page goes back with them. In a process of its own: on a heap
    // that nothing has cut up yet, the small blocks lie where they are asked
    // for, and the other heap tests do not see the thread's cache changed.
    void blocksTheThreadKeptGoBackToo() {
        if (__sanitizer_get_heap_size)
            QSKIP("a sanitizer's allocator replaces the C library's heap");
        const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
        constexpr int kSizes = 64;  // 32 to 1040 bytes, 16 apart
        const auto bytes = [](int i) { return size_t(16 + 16 * i); };
        // The thread's cache emptied, so that each small block freed below
        // waits there.
        std::vector<void*> emptied;
        for (int i = 0; i < kSizes; ++i)
            for (int k = 0; k < 7; ++k) emptied.push_back(std::malloc(bytes(i)));
        std::vector<void*> before, small, after, kept, spare;
        for (int i = 0; i < kSizes; ++i) {
            before.push_back(std::malloc(30000));
            small.push_back(std::malloc(bytes(i)));
            after.push_back(std::malloc(30000));
            kept.push_back(std::malloc(2000));
            std::memset(before.back(), 1, 30000);
            std::memset(small.back(), 1, bytes(i));
            std::memset(after.back(), 1, 30000);
        }
        // Small free blocks elsewhere, as a heap that served a session has:
        // where the blocks that wait in their place come from.
        for (int i = 0; i < kSizes; ++i)
            for (int k = 0; k < 14; ++k) {
                spare.push_back(std::malloc(bytes(i)));
                kept.push_back(std::malloc(2000));
            }
        for (int i = 0; i < kSizes; ++i) {
            std::free(before[size_t(i)]);
            std::free(after[size_t(i)]);
            std::free(small[size_t(i)]);
        }
        for (void* block : spare) std::free(block);
        handBackThreadCache();
        returnFreedHeapMemory();
        int between = 0, resident = 0;
        for (int i = 0; i < kSizes; ++i) {
            const auto at = std::uintptr_t(small[size_t(i)]);
            if (at < std::uintptr_t(before[size_t(i)]) || at > std::uintptr_t(after[size_t(i)]))
                continue;  // served by a free block elsewhere
            ++between;
            unsigned char in = 0;
            if (mincore(reinterpret_cast<void*>(at / page * page), page, &in) == 0 && (in & 1))
                ++resident;
        }
        for (void* block : kept) std::free(block);
        for (void* block : emptied) std::free(block);
        QVERIFY(between >= kSizes / 2);
        QVERIFY2(resident <= 1,
                 qPrintable(QStringLiteral("%1 of %2 pages stay").arg(resident).arg(between)));
    }
};

QTEST_APPLESS_MAIN(TestThreadCache)
#include "tst_thread_cache.moc"
