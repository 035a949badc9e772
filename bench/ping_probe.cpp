#include "ping_probe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <memory>

namespace {

const QEvent::Type kPing = QEvent::Type(QEvent::registerEventType());

// Over the C library's per-thread cache of small blocks (1,032 bytes at
// most): each answer goes to the shared heap, and waits for its lock.
constexpr std::size_t kAnswerBytes = 4096;

qint64 nanos(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

struct PingEvent : QEvent {
    PingEvent(std::chrono::steady_clock::time_point dueAt, quint64 counting)
        : QEvent(kPing), due(dueAt), epoch(counting) {}
    std::chrono::steady_clock::time_point due;
    quint64 epoch;
};

}  // namespace

class PingReceiver : public QObject {
public:
    explicit PingReceiver(PingProbe* probe) : m_probe(probe) {}
    bool event(QEvent* event) override {
        if (event->type() != kPing) return QObject::event(event);
        const auto* ping = static_cast<PingEvent*>(event);
        // What answering takes: a block from the heap, written, freed.
        const std::unique_ptr<char[]> answer(new char[kAnswerBytes]);
        std::memset(answer.get(), 1, kAnswerBytes);
        if (ping->epoch == m_probe->m_epoch.load()) m_probe->answer(ping->due);
        m_probe->m_out.store(false);
        return true;
    }

private:
    PingProbe* m_probe;
};

PingProbe::PingProbe(QObject* target) : m_receiver(new PingReceiver(this)) {
    m_receiver->moveToThread(target->thread());
    m_poster = std::thread([this] { post(); });
}

PingProbe::~PingProbe() {
    m_stop.store(true);
    m_poster.join();
    // A ping still queued would be answered into a probe that is gone.
    QCoreApplication::removePostedEvents(m_receiver, kPing);
    if (m_receiver->thread() == QThread::currentThread())
        delete m_receiver;
    else
        m_receiver->deleteLater();
}

void PingProbe::restart() {
    ++m_epoch;
    m_longestNs.store(0);
    m_answered.store(0);
    // A ping already out is counted from now.
    m_dueNs.store(nanos(Clock::now()));
}

double PingProbe::longestMs() const {
    qint64 longest = m_longestNs.load();
    if (m_out.load()) longest = std::max(longest, nanos(Clock::now()) - m_dueNs.load());
    return double(longest) / 1e6;
}

void PingProbe::answer(Clock::time_point due) {
    const qint64 from = std::max(nanos(due), m_dueNs.load());
    const qint64 waited = nanos(Clock::now()) - from;
    qint64 longest = m_longestNs.load();
    while (waited > longest && !m_longestNs.compare_exchange_weak(longest, waited)) {
    }
    if (waited >= longest) m_longestAtNs.store(from);
    ++m_answered;
}

void PingProbe::post() {
    auto due = Clock::now();
    while (!m_stop.load()) {
        due += std::chrono::milliseconds(1);
        std::this_thread::sleep_until(due);
        if (m_out.load()) continue;  // the one out is still waiting
        // Late after a wait of this thread's own (the heap's lock, the
        // system's scheduler): the ping is due now, and its wait counts from
        // its due time.
        const auto now = Clock::now();
        if (now - due > std::chrono::milliseconds(1)) due = now;
        m_out.store(true);
        m_dueNs.store(nanos(due));
        QCoreApplication::postEvent(m_receiver, new PingEvent(due, m_epoch.load()));
    }
}
