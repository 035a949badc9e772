#include "platform/session_bus_warm_up.h"

#include <cstdio>
#include <cstdlib>

#if QUORVEL_HAS_SESSION_BUS
#include <QDBusConnection>
#include <QThread>

#include <chrono>
#include <future>
#include <thread>
#endif

#if QUORVEL_HAS_SESSION_BUS
namespace {

// The worker of the lookup, and word of its end: waited for at exit, for a
// while only, as a bus that accepts and never answers holds it for good.
struct WarmUp {
    std::thread worker;
    std::future<void> ended;
};

WarmUp& warmUp() {
    static WarmUp state;
    return state;
}

}  // namespace
#endif

void startSessionBusWarmUp() {
#if QUORVEL_HAS_SESSION_BUS
    WarmUp& state = warmUp();
    if (state.worker.joinable() || state.ended.valid()) return;
    // Qt takes the first thread that uses it for the program's main thread:
    // the caller claims that before the worker can.
    QThread::currentThread();
    // Qt keeps one session connection per process, and its own requests wait
    // for one under way instead of starting another. Started before the
    // application object, the lookup (which on a desktop with no bus running
    // means starting one) overlaps the window system's start-up.
    std::packaged_task<void()> lookup([] { QDBusConnection::sessionBus(); });
    state.ended = lookup.get_future();
    state.worker = std::thread(std::move(lookup));
#endif
}

bool finishSessionBusWarmUp(std::chrono::milliseconds limit) {
#if QUORVEL_HAS_SESSION_BUS
    WarmUp& state = warmUp();
    if (!state.worker.joinable()) return true;
    if (state.ended.wait_for(limit) == std::future_status::ready) {
        state.worker.join();
        return true;
    }
    // Left to the process's end: nothing of the program waits on it.
    state.worker.detach();
    return false;
#else
    (void)limit;
    return true;
#endif
}

void endProcessNow(int exitCode) {
    std::fflush(nullptr);
    std::_Exit(exitCode);
}
