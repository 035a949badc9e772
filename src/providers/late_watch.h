#pragma once

#include <QDateTime>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

// How the till judges time spent waiting for a request whose answer was
// lost, so that a clock moved either way neither drops a watch nor blocks a
// customer: a send time in the future (the clock was put back) counts as
// now, and a watch ends only after a day AND a number of later reads, so a
// clock put forward a day does not end it at once.
//
// Within one run of the program the wall clock is not trusted at all: a
// request this run sent is timed on a monotonic clock from the moment it
// left (sentNow), so a clock moved a day ahead while it is in flight does not
// pass its grace. The wall clock (the send time kept in the journal) judges
// only what an earlier run sent.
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

// --- Time inside one run. ------------------------------------------------
// This run's monotonic clock, from an arbitrary start; tests move it (empty:
// std::chrono::steady_clock).
std::chrono::milliseconds monotonicNow();
void setMonotonicClock(std::function<std::chrono::milliseconds()> clock);

// "Now" as a judge reads it: the wall clock (UTC) and, when the judge runs in
// the program, this run's monotonic clock. Without `run` (a judge given only
// a wall time), everything is judged by the wall clock.
struct Now {
    QDateTime wall;
    std::optional<std::chrono::milliseconds> run{};
};
// Both clocks now, the wall one as given.
Now nowAt(const QDateTime& wall);

// The attempt of `reference` leaves now: until forgotten, this run times it
// on the monotonic clock. Called just before the request is sent.
void sentNow(const QString& reference);
// It left the journal: nothing more is timed for it.
void forget(const QString& reference);
// Whether this run sent it (and has not forgotten it).
bool sentThisRun(const QString& reference);
// What a program started again knows: nothing this run sent is timed on
// its clock any more, only by the send time kept (tests restart a till
// inside one process).
void forgetThisRun();

// The time since the attempt of `reference` (kept as sent at `sentAt`) was
// sent: on the monotonic clock when this run sent it and `now` carries it,
// else by the wall clock as elapsed() above.
std::chrono::milliseconds elapsed(const QString& reference, const QDateTime& sentAt,
                                  const Now& now);
bool pastGrace(const QString& reference, const QDateTime& sentAt, const Now& now,
               std::chrono::milliseconds grace);
bool over(const QString& reference, const QDateTime& sentAt, int laterReads, const Now& now,
          int reads = kWatchReads);

}  // namespace late_watch
