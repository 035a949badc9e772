#include "platform/session_bus_warm_up.h"

#if QUORVEL_HAS_SESSION_BUS
#include <QDBusConnection>
#include <QThread>

#include <thread>
#endif

#if QUORVEL_HAS_SESSION_BUS
namespace {

// The worker of the lookup; joined, never detached, so that nothing of it is
// left running when the program ends.
std::thread& worker() {
    static std::thread thread;
    return thread;
}

}  // namespace
#endif

void startSessionBusWarmUp() {
#if QUORVEL_HAS_SESSION_BUS
    if (worker().joinable()) return;
    // Qt takes the first thread that uses it for the program's main thread:
    // the caller claims that before the worker can.
    QThread::currentThread();
    // Qt keeps one session connection per process, and its own requests wait
    // for one under way instead of starting another. Started before the
    // application object, the lookup (which on a desktop with no bus running
    // means starting one) overlaps the window system's start-up.
    worker() = std::thread([] { QDBusConnection::sessionBus(); });
#endif
}

void finishSessionBusWarmUp() {
#if QUORVEL_HAS_SESSION_BUS
    if (worker().joinable()) worker().join();
#endif
}
