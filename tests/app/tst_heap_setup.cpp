// The program's heap set-up: however many workers allocate at once, the C
// library's heap keeps to one arena (one per thread was silently left when
// the set-up compiled to nothing; a second one for the workers gathered the
// network's and the keyring's blocks among the lists'). And the return of
// freed memory: the pages inside free stretches between live blocks go back
// to the system, not only the heap's top, judged by what stays resident.
#include <QFile>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <sys/mman.h>  // mincore
#include <unistd.h>    // sysconf

#include "platform/heap_setup.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Defined by a sanitizer's runtime, whether built in (AddressSanitizer) or
// loaded before the program (LeakSanitizer alone): its own allocator then
// serves every malloc.
extern "C" size_t __sanitizer_get_heap_size() __attribute__((weak));

namespace {

// How many arenas the C library's heap has made so far (-1 where unknown).
int arenaCount() {
#if defined(__GLIBC__)
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (!out) return -1;
    malloc_info(0, out);
    std::fclose(out);
    const QByteArray report(text, qsizetype(size));
    std::free(text);
    return int(report.count("<heap nr="));
#else
    return -1;
#endif
}

// The resident memory of this process, in megabytes (-1 where unknown).
double residentMegabytes() {
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * 4096 / (1024.0 * 1024.0) : -1;
}

// Of the whole pages inside each freed block but its first (where the C
// library writes when it takes the stretch back), and but its last unless
// `withLast`: how many there are, and how many of them are still resident.
struct PageCount {
    qsizetype pages = 0;
    qsizetype resident = 0;
};
PageCount freedPagesResident(const std::vector<char*>& freed, int blockBytes, bool withLast) {
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    PageCount count;
    std::vector<unsigned char> in(size_t(blockBytes) / page + 1);
    for (char* block : freed) {
        const std::uintptr_t from = (std::uintptr_t(block) + page - 1) / page * page + page;
        const std::uintptr_t to =
            (std::uintptr_t(block) + size_t(blockBytes)) / page * page - (withLast ? 0 : page);
        if (to <= from) continue;
        if (mincore(reinterpret_cast<void*>(from), to - from, in.data()) != 0) continue;
        for (std::size_t k = 0; k < (to - from) / page; ++k) {
            ++count.pages;
            if (in[k] & 1) ++count.resident;
        }
    }
    return count;
}

// Allocates `count` blocks of `blockBytes`, written, each followed by a small
// one that stays: `freed` and `kept`.
void allocateBetweenKept(int count, int blockBytes, std::vector<char*>& freed,
                         std::vector<char*>& kept) {
    for (int i = 0; i < count; ++i) {
        freed.push_back(static_cast<char*>(std::malloc(size_t(blockBytes))));
        std::memset(freed.back(), 1, size_t(blockBytes));
        kept.push_back(static_cast<char*>(std::malloc(48)));
        std::memset(kept.back(), 5, 48);
    }
}

}  // namespace

class TestHeapSetup : public QObject {
    Q_OBJECT
private slots:
    // Every whole page inside a free stretch between live blocks goes back,
    // whatever the stretch's length. Counted page by page in the freed blocks
    // themselves, on a heap that nothing has cut up yet: the freed blocks
    // then lie each between two that stay.
    void stretchesGoBackWhole_data() {
        QTest::addColumn<int>("blockBytes");
        QTest::newRow("67.5 kB") << 69120;
        // Past the size that the C library first maps on its own: it serves
        // it from the heap once it has freed one such mapped block, as in a
        // program that has run a while.
        QTest::newRow("146 kB") << 146 * 1024;
    }
    void stretchesGoBackWhole() {
        QFETCH(int, blockBytes);
        if (__sanitizer_get_heap_size)
            QSKIP("a sanitizer's allocator replaces the C library's heap");
        static void* volatile once = nullptr;
        once = std::malloc(size_t(blockBytes));
        std::free(once);
        std::vector<char*> freed, kept;
        allocateBetweenKept(32 * 1024 * 1024 / blockBytes, blockBytes, freed, kept);
        for (char* block : freed) std::free(block);
        returnFreedHeapMemory();
        // The whole pages inside each freed block, but its first and last:
        // where the C library writes when it hands the stretch out and
        // takes it back.
        const PageCount count = freedPagesResident(freed, blockBytes, false);
        for (char* block : kept) std::free(block);
        QVERIFY(count.pages > 0);
        QVERIFY2(
            count.resident * 100 <= count.pages,
            qPrintable(QStringLiteral("%1 of %2 pages stay").arg(count.resident).arg(count.pages)));
    }

    // A stretch's last page goes back too, however far into it the stretch
    // ends (a page of a catalogue often ends just short of a round size).
    void stretchesGoBackToTheirLastPage_data() {
        QTest::addColumn<int>("blockBytes");
        QTest::newRow("just short of 20 kB") << 20 * 1024 - 100;
    }
    void stretchesGoBackToTheirLastPage() {
        QFETCH(int, blockBytes);
        if (__sanitizer_get_heap_size)
            QSKIP("a sanitizer's allocator replaces the C library's heap");
        // Small free stretches left by the tests before would take the
        // small blocks away from between the large ones, which would then
        // meet and go back as one.
        std::vector<void*> leftovers(size_t(1) << 16);
        for (void*& block : leftovers) block = std::malloc(48);
        std::vector<char*> freed, kept;
        allocateBetweenKept(16 * 1024 * 1024 / blockBytes, blockBytes, freed, kept);
        for (char* block : freed) std::free(block);
        returnFreedHeapMemory();
        const PageCount count = freedPagesResident(freed, blockBytes, true);
        for (void* block : leftovers) std::free(block);
        for (char* block : kept) std::free(block);
        QVERIFY(count.pages > 0);
        // The last page stays only where the next live block's header lies
        // in it.
        QVERIFY2(
            count.resident * 10 <= count.pages,
            qPrintable(QStringLiteral("%1 of %2 pages stay").arg(count.resident).arg(count.pages)));
    }

    void workersShareOneArena_data() {
        QTest::addColumn<int>("workers");
        QTest::newRow("one worker") << 1;
        QTest::newRow("three workers") << 3;
        QTest::newRow("more workers than cores") << int(std::thread::hardware_concurrency()) + 2;
    }
    void workersShareOneArena() {
        QFETCH(int, workers);
        // The C library's arenas are neither used nor set up then, so there
        // is nothing to count.
        if (__sanitizer_get_heap_size)
            QSKIP("a sanitizer's allocator replaces the C library's heap");
        if (arenaCount() < 0) QSKIP("the C library does not report its arenas");
        // Every worker allocates while all of them are alive, so none can
        // take over an arena another has given up.
        std::barrier allAllocated(workers);
        std::vector<void*> blocks(size_t(workers), nullptr);
        std::vector<std::thread> threads;
        for (int i = 0; i < workers; ++i)
            threads.emplace_back([&allAllocated, &block = blocks[size_t(i)]] {
                block = std::malloc(4096);
                allAllocated.arrive_and_wait();
            });
        for (std::thread& thread : threads) thread.join();
        for (void* block : blocks) std::free(block);
        QCOMPARE(arenaCount(), 1);
    }

    // Free stretches between live blocks go back to the system, and the live
    // blocks keep what they hold.
    void freedStretchesGoBack_data() {
        QTest::addColumn<int>("blockBytes");
        // Of the 48 MB freed: each stretch's first and last pages may stay,
        // so short stretches give back less.
        QTest::addColumn<double>("leastBackMb");
        // Still below the size that the C library maps on its own. Each row
        // leaves the heap to the next with its stretches given back: the
        // longer ones first.
        QTest::newRow("a reply of a hundred products") << 100 * 1024 << 30.0;
        QTest::newRow("a page and its texts") << 31 * 1024 << 40.0;
        QTest::newRow("a page of a catalogue") << 16 * 1024 << 30.0;
        QTest::newRow("two pages and more") << 9000 << 16.0;
    }
    void freedStretchesGoBack() {
        QFETCH(int, blockBytes);
        QFETCH(double, leastBackMb);
        if (__sanitizer_get_heap_size)
            QSKIP("a sanitizer's allocator replaces the C library's heap");
        if (arenaCount() < 0 || residentMegabytes() < 0)
            QSKIP("the C library or the system does not report what is needed");
        // 48 MB in blocks, each with a small one before it that stays, so
        // that none of the freed memory can go back by lowering the heap's
        // top. Each pair is one block, written, then cut down to its small
        // start, which frees the rest: the small one lies before its large
        // one whatever free stretches the tests before left, which would
        // otherwise serve the small ones apart from the large ones.
        const int count = 48 * 1024 * 1024 / blockBytes;
        std::vector<char*> freed(static_cast<size_t>(count)), kept;
        for (char*& block : freed) {
            block = static_cast<char*>(std::malloc(size_t(blockBytes) + 64));
            std::memset(block, 1, size_t(blockBytes) + 64);
        }
        for (int i = 0; i < count; ++i) {
            const auto whole = std::uintptr_t(freed[size_t(i)]);
            kept.push_back(static_cast<char*>(std::realloc(freed[size_t(i)], 48)));
            QCOMPARE(std::uintptr_t(kept.back()), whole);  // cut in place
            std::memset(kept.back(), i % 251, 48);
        }
        const double before = residentMegabytes();
        returnFreedHeapMemory();
        const double gone = before - residentMegabytes();
        QVERIFY2(gone >= leastBackMb, qPrintable(QStringLiteral("%1 MB given back").arg(gone)));
        for (int i = 0; i < count; ++i) {
            const char* block = kept[size_t(i)];
            QVERIFY(std::all_of(block, block + 48, [i](char c) { return c == char(i % 251); }));
        }
        // The heap goes on serving from the stretches given back.
        for (char*& block : freed) {
            block = static_cast<char*>(std::malloc(size_t(blockBytes)));
            std::memset(block, 2, size_t(blockBytes));
        }
        for (char* block : freed) std::free(block);
        for (char* block : kept) std::free(block);
    }

    // Another thread goes on allocating, writing and freeing blocks of every
    // size while free stretches are given back around them: none of its
    // blocks loses a byte, nor is handed out twice.
    void blocksOfOtherThreadsKeepTheirBytes() {
        if (__sanitizer_get_heap_size)
            QSKIP("a sanitizer's allocator replaces the C library's heap");
        std::atomic<bool> done{false};
        std::atomic<int> damaged{0};
        std::atomic<int> rounds{0};
        std::thread other([&] {
            struct Live {
                unsigned char* bytes;
                std::size_t size;
                unsigned char mark;
            };
            std::vector<Live> live(64, Live{nullptr, 0, 0});
            const auto intact = [](const Live& block) {
                return std::all_of(block.bytes, block.bytes + block.size,
                                   [&block](unsigned char c) { return c == block.mark; });
            };
            std::uint32_t seed = 1;
            for (std::size_t round = 0; !done.load(); ++round) {
                seed = seed * 1664525u + 1013904223u;
                Live& slot = live[round % live.size()];
                if (slot.bytes) {
                    if (!intact(slot)) ++damaged;
                    std::free(slot.bytes);
                }
                // From a few bytes to past the size the C library maps alone.
                slot.size = std::size_t(16) << (seed >> 8) % 15;
                slot.size += (seed >> 4) % slot.size;
                slot.mark = static_cast<unsigned char>(round % 251 + 1);
                slot.bytes = static_cast<unsigned char*>(std::malloc(slot.size));
                std::memset(slot.bytes, slot.mark, slot.size);
                ++rounds;
            }
            for (Live& block : live)
                if (block.bytes) {
                    if (!intact(block)) ++damaged;
                    std::free(block.bytes);
                }
        });
        // Free stretches of many lengths between blocks that stay, given back
        // until the other thread has been well under way.
        for (int pass = 0; pass < 8 || rounds.load() < 4000; ++pass) {
            std::vector<char*> freed, kept;
            for (int i = 0; i < 400; ++i) {
                const std::size_t size = std::size_t(8192) << (i % 4);
                freed.push_back(static_cast<char*>(std::malloc(size)));
                std::memset(freed.back(), 3, size);
                kept.push_back(static_cast<char*>(std::malloc(64)));
                std::memset(kept.back(), pass % 128, 64);
            }
            for (char* block : freed) std::free(block);
            returnFreedHeapMemory();
            for (char* block : kept) {
                if (!std::all_of(block, block + 64,
                                 [pass](char c) { return c == char(pass % 128); }))
                    ++damaged;
                std::free(block);
            }
        }
        done.store(true);
        other.join();
        QCOMPARE(damaged.load(), 0);
    }
};

// The set-up must come before any thread allocates, as in the program's main.
int main(int argc, char** argv) {
    setUpHeap();
    TestHeapSetup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_heap_setup.moc"
