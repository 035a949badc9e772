#include "providers/late_watch.h"

namespace late_watch {

std::chrono::milliseconds elapsed(const QDateTime& sentAt, const QDateTime& now) {
    if (!sentAt.isValid()) return std::chrono::milliseconds::max();
    return std::chrono::milliseconds(std::max<qint64>(0, sentAt.msecsTo(now)));
}

bool pastGrace(const QDateTime& sentAt, const QDateTime& now, std::chrono::milliseconds grace) {
    return elapsed(sentAt, now) >= grace;
}

bool over(const QDateTime& sentAt, int laterReads, const QDateTime& now, int reads) {
    return laterReads >= reads && elapsed(sentAt, now) >= kWatchSpan;
}

}  // namespace late_watch
