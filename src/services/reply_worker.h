#pragma once

#include <qcoro/qcorotask.h>
#include <QtGlobal>
#include <exception>
#include <functional>
#include <optional>

class QObject;

// Work on a reply that would hold the window up when done on its thread:
// decoding a large body, mapping thousands of records, building list keys.
// The work runs on the shared thread pool; the awaiting coroutine resumes on
// its own thread with the value or the work's failure.
namespace ReplyWorker {

// Bodies at least this long are decoded on a worker (about 500 products).
inline constexpr qsizetype kOffThreadBytes = 256 * 1024;
// Lists at least this long are mapped on a worker.
inline constexpr qsizetype kOffThreadItems = 2000;

// Runs `work` on a worker thread; rethrows what it threw. `work` must touch
// nothing that the calling thread may change meanwhile.
QCoro::Task<> run(std::function<void()> work);

// Hands the last reference to a large value (a decoded reply, a replaced
// list of products) to a worker thread, where it is freed: freeing 100,000
// products holds the window up for a visible moment. `value` must be shared
// by nothing that another thread changes meanwhile.
void release(std::function<void()> holder);
template <typename T>
void releaseLater(T value) {
    release([value = std::move(value)]() mutable { T gone = std::move(value); });
}

// Holds every release asked for from now until `until` is gone, and starts
// them on the turn after. Freeing a whole catalogue and handing the memory
// back locks the heap that the window's thread allocates from: while a new
// page is being built, it is left for later.
void holdReleasesUntilGone(QObject* until);

// Gives the memory freed so far back to the system. The C library keeps
// what a thread frees for that thread's later use, and a worker that
// decoded a large reply is seldom asked for as much again: without this the
// program would go on holding several times the memory of the list it shows.
// It runs on a worker of its own, holding up neither the window nor the work
// that called it. Values handed to release() are followed by it already.
void returnFreedMemoryLater();

// A session has ended, whichever way (the main screen calls it as it goes):
// once the releases held for it have run, the idle workers end and the
// memory freed is given back, once. Each thread keeps blocks it freed for
// itself until it ends, out of the heap's reach. Window's thread only.
void endSession();

// Waits until the idle workers that a session's end is ending are gone and
// the memory they held is given back. Window's thread only.
void waitForEndingWorkers();

// GCC 12 may destroy a temporary made inside a co_await expression twice:
// callers pass a named std::function, never a lambda built in place.
template <typename T>
QCoro::Task<T> compute(std::function<T()> work) {
    std::optional<T> value;
    std::function<void()> job = [&value, &work] { value.emplace(work()); };
    co_await run(std::move(job));
    co_return std::move(*value);
}

}  // namespace ReplyWorker
