// The program's heap set-up: however many workers allocate at once, the C
// library's heap keeps to one arena (one per thread was silently left when
// the set-up compiled to nothing; a second one for the workers gathered the
// network's and the keyring's blocks among the lists').
#include <QTest>

#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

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

}  // namespace

class TestHeapSetup : public QObject {
    Q_OBJECT
private slots:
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
};

// The set-up must come before any thread allocates, as in the program's main.
int main(int argc, char** argv) {
    setUpHeap();
    TestHeapSetup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_heap_setup.moc"
