#include "platform/session_bus_warm_up.h"

#if QUORVEL_HAS_SESSION_BUS
#include <QDBusConnection>
#include <QThreadPool>
#endif

void startSessionBusWarmUp() {
#if QUORVEL_HAS_SESSION_BUS
    // Qt keeps one session connection per process: the bridge's own request
    // waits for this one instead of starting its own.
    QThreadPool::globalInstance()->start([] { QDBusConnection::sessionBus(); });
#endif
}
