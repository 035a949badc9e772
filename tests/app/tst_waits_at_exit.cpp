// A coroutine still waiting when the program closes runs to its end there.
// Before, a result or the end of a work on a worker was handed over through a
// posted event, and one the event loop never reached was dropped with the
// application: the waiter stayed suspended for ever and its frame, with all
// it held, was never freed (a leak at each exit with a sheet or a pushed page
// open, or a list being decoded). The checks run after the application object is gone, so this test
// has its own main and no test functions.
#include <qcoro/qcorotask.h>
#include <QApplication>
#include <QVariant>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <optional>

#include "services/reply_worker.h"
#include "utils/completer.h"
#include "widgets/common/navigator.h"

namespace {

// Lives in a waiting coroutine's frame: alive while the frame is.
struct Held {
    static inline int alive = 0;
    Held() { ++alive; }
    ~Held() { --alive; }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
};

struct Ends {
    std::optional<int> completed;    // what the completer's waiter received
    std::optional<QVariant> popped;  // what the pushed page's opener received
    std::optional<int> worked;       // what the work on a worker gave
};

QCoro::Task<> awaitCompleter(Completer<int> completer, Ends* ends) {
    const Held held;
    ends->completed = co_await completer.future();
}

QCoro::Task<> awaitPage(Navigator* navigator, Ends* ends) {
    const Held held;
    ends->popped = co_await navigator->push(new QWidget);
}

QCoro::Task<> awaitWork(Ends* ends) {
    const Held held;
    std::function<int()> work = [] { return 42; };
    ends->worked = co_await ReplyWorker::compute(std::move(work));
}

int check(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "PASS" : "FAIL", what);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Ends ends;
    {
        QApplication app(argc, argv);
        Completer<int> completer;
        auto completing = awaitCompleter(completer, &ends);
        auto* navigator = new Navigator;
        navigator->setRoot(new QWidget);
        auto pushing = awaitPage(navigator, &ends);
        auto working = awaitWork(&ends);
        // The results come after the event loop has run for the last time.
        completer.complete(7);
        delete navigator;
    }
    int failures = 0;
    failures += check(ends.completed == 7, "a result completed at exit reaches its waiter");
    failures += check(ends.popped.has_value() && !ends.popped->isValid(),
                      "a page awaited when its navigator goes yields no value");
    failures += check(ends.worked == 42, "a work going on at exit hands its value over");
    failures += check(Held::alive == 0, "every waiter ran to its end and was freed");
    return failures;
}
