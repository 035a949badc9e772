/*
 * Judges elapsed time in two ways. The wall-clock judges clamp a future send time to zero and
 * treat an invalid one as long past. The per-reference judges first use a monotonic mark that
 * sentNow stored in a hash held only in this process. The monotonic source can be replaced by a
 * test clock and is steady_clock while empty.
 */
#include "providers/late_watch.h"

#include <QHash>

namespace late_watch {

namespace {

std::function<std::chrono::milliseconds()>& monotonicSource() {
    static std::function<std::chrono::milliseconds()> source;
    return source;
}

// Kept in memory only: a mark means nothing to another run.
QHash<QString, std::chrono::milliseconds>& marks() {
    static QHash<QString, std::chrono::milliseconds> sent;
    return sent;
}

}  // namespace

std::chrono::milliseconds elapsed(const QDateTime& sentAt, const QDateTime& now) {
    // The maximum makes pastGrace true at once for any grace.
    if (!sentAt.isValid()) return std::chrono::milliseconds::max();
    // Example: sent at 10:00 and now 09:58, msecsTo gives -120000, which is clamped to 0.
    return std::chrono::milliseconds(std::max<qint64>(0, sentAt.msecsTo(now)));
}

bool pastGrace(const QDateTime& sentAt, const QDateTime& now, std::chrono::milliseconds grace) {
    return elapsed(sentAt, now) >= grace;
}

bool over(const QDateTime& sentAt, int laterReads, const QDateTime& now, int reads) {
    // Both conditions must hold: 30 hours past with 5 later reads, out of 20 needed, gives false.
    return laterReads >= reads && elapsed(sentAt, now) >= kWatchSpan;
}

std::chrono::milliseconds monotonicNow() {
    if (monotonicSource()) return monotonicSource()();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

void setMonotonicClock(std::function<std::chrono::milliseconds()> clock) {
    monotonicSource() = std::move(clock);
}

Now nowAt(const QDateTime& wall) {
    return Now{wall, monotonicNow()};
}

void sentNow(const QString& reference) {
    // An empty reference is never marked, so it is always judged by the wall clock.
    if (!reference.isEmpty()) marks().insert(reference, monotonicNow());
}

void forget(const QString& reference) {
    marks().remove(reference);
}

bool sentThisRun(const QString& reference) {
    return marks().contains(reference);
}

void forgetThisRun() {
    marks().clear();
}

std::chrono::milliseconds elapsed(const QString& reference, const QDateTime& sentAt,
                                  const Now& now) {
    const auto mark = marks().constFind(reference);
    // Both the run clock and a mark are needed. Example: marked at 5000 ms and now at 65000 ms
    // gives 60000 ms, whatever the wall clock says.
    if (now.run && mark != marks().cend())
        return std::max(std::chrono::milliseconds(0), *now.run - *mark);
    return elapsed(sentAt, now.wall);
}

bool pastGrace(const QString& reference, const QDateTime& sentAt, const Now& now,
               std::chrono::milliseconds grace) {
    return elapsed(reference, sentAt, now) >= grace;
}

bool over(const QString& reference, const QDateTime& sentAt, int laterReads, const Now& now,
          int reads) {
    return laterReads >= reads && elapsed(reference, sentAt, now) >= kWatchSpan;
}

}  // namespace late_watch
