#pragma once

#include <QDateTime>
#include <chrono>

// How the till judges time spent waiting for a request whose answer was
// lost, so that a clock moved either way neither drops a watch nor blocks a
// customer: a send time in the future (the clock was put back) counts as
// now, and a watch ends only after a day AND a number of later reads, so a
// clock put forward a day does not end it at once.
namespace late_watch {

// How long a watch is kept at least, and how many reads made after the
// grace must have missed what it looks for before it ends.
inline constexpr std::chrono::hours kWatchSpan{24};
inline constexpr int kWatchReads = 20;

// The time since `sentAt`, never below zero; an unknown send time counts
// as long past.
std::chrono::milliseconds elapsed(const QDateTime& sentAt, const QDateTime& now);
// True once a request sent at `sentAt` can no longer be on its way.
bool pastGrace(const QDateTime& sentAt, const QDateTime& now, std::chrono::milliseconds grace);
// True when a watch started at `sentAt`, whose later reads found nothing
// `laterReads` times, may end; `reads` is how many it takes.
bool over(const QDateTime& sentAt, int laterReads, const QDateTime& now, int reads = kWatchReads);

}  // namespace late_watch
