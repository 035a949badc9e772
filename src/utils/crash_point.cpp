/*
 * Reads the crash settings from the environment on first use and checks each reached step against
 * them under one mutex. reach() appends the name to the trace file when one is set, counts matches
 * of the target and ends the process at the n-th. reload() rereads the variables and restarts the
 * count.
 */
#include "utils/crash_point.h"

#include <unistd.h>
#include <QByteArray>
#include <QFile>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace crash_point {
namespace {

struct Settings {
    bool on = false;
    QByteArray target;
    int nth = 1;
    // Matches of the target counted so far. reload() sets it back to zero.
    int seen = 0;
    QByteArray tracePath;
};

std::mutex& lock() {
    static std::mutex m;
    return m;
}

Settings read() {
    Settings s;
    const QByteArray at = qgetenv("QUORVEL_CRASH_AT");
    const int hash = at.indexOf('#');
    s.target = hash < 0 ? at : at.left(hash);
    // Example: "finish.sending#3" gives that target and nth 3, and a zero, negative or unreadable
    // count becomes 1.
    if (hash >= 0) s.nth = qMax(1, at.mid(hash + 1).toInt());
    s.tracePath = qgetenv("QUORVEL_CRASH_TRACE");
    // Either variable alone turns the checks on. With neither set, reach() returns at once.
    s.on = !s.target.isEmpty() || !s.tracePath.isEmpty();
    return s;
}

Settings& settings() {
    static Settings s = read();
    return s;
}

}  // namespace

void reload() {
    std::lock_guard guard(lock());
    settings() = read();
}

void reach(const char* name) {
    std::lock_guard guard(lock());
    Settings& s = settings();
    if (!s.on) return;
    if (!s.tracePath.isEmpty()) {
        // Written and closed at once: the trace must hold every step reached
        // even when the next one ends the process.
        QFile trace(QString::fromLocal8Bit(s.tracePath));
        if (trace.open(QIODevice::Append)) {
            trace.write(name);
            trace.write("\n");
            trace.close();
        }
    }
    if (s.target.isEmpty() || std::strcmp(s.target.constData(), name) != 0) return;
    if (++s.seen < s.nth) return;
    // stderr is flushed by hand because _exit skips the C library's own flushing at exit.
    std::fflush(stderr);
    ::_exit(kCrashExitCode);
}

}  // namespace crash_point
