#pragma once

#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <thread>

class QObject;

// Pings the thread of an object as a user's input would reach it: every
// millisecond a thread of the probe's own posts an event to that thread,
// which answers it by allocating from the heap, as the handling of any click
// or paint does. The longest time from a ping being due to its answer is the
// longest the window could not have answered the user, whatever held it: its
// own work, or a lock on the heap that another thread holds (a wait that a
// timer's ticks alone do not see, since a tick allocates nothing).
//
// One ping is out at a time: while it waits, no other is posted, and its
// wait counts from when it was due.
class PingProbe {
public:
    // Pings the thread that `target` lives in; the probe must go before it.
    explicit PingProbe(QObject* target);
    ~PingProbe();
    PingProbe(const PingProbe&) = delete;
    PingProbe& operator=(const PingProbe&) = delete;

    // Counts afresh from now.
    void restart();
    // The longest wait since the last restart, in milliseconds, the ping
    // still out included.
    double longestMs() const;
    // When the longest wait since the last restart began, in seconds of the
    // steady clock (CLOCK_MONOTONIC on Linux, as `perf record -k
    // CLOCK_MONOTONIC` stamps its samples): where to look in a profile.
    double longestAtSeconds() const { return double(m_longestAtNs.load()) / 1e9; }
    // Pings answered since the last restart.
    qint64 answered() const { return m_answered.load(); }

private:
    using Clock = std::chrono::steady_clock;
    friend class PingReceiver;

    void post();
    void answer(Clock::time_point due);

    QObject* m_receiver;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_out{false};
    std::atomic<qint64> m_dueNs{0};  // when the ping out was due
    std::atomic<qint64> m_longestNs{0};
    std::atomic<qint64> m_longestAtNs{0};
    std::atomic<qint64> m_answered{0};
    std::atomic<quint64> m_epoch{0};  // bumped by restart()
    std::thread m_poster;
};
