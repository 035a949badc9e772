#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>

// The limit of a wait in a test (QTRY_*, qWaitFor, a reply's time-out on a
// path that is meant to succeed): the wait ends as soon as its condition
// holds, so the limit only says when to give up. It is long enough that only
// a hang reaches it, never a machine busy with other work (a CI runner, every
// core taken), and well inside CTest's time-out.
inline constexpr int kHangMs = 60'000;
inline constexpr std::chrono::milliseconds kHangWait{kHangMs};

namespace hang_wait {

// Once a wait of this run has given up, the run has failed already; the waits
// after it give up sooner, so that a fault every row meets is reported row by
// row instead of CTest ending the run at its time-out with nothing said.
inline constexpr int kAfterAFailureMs = 5'000;

inline bool& gaveUpOnce() {
    static bool gaveUp = false;
    return gaveUp;
}

inline int limitMs(int askedMs) {
    return gaveUpOnce() ? std::min(askedMs, kAfterAFailureMs) : askedMs;
}

// Waits, handling events, until `condition` holds or the test has failed
// meanwhile; false when the limit ran out first. It wakes for each event
// rather than sleeping between looks, so a chain of replies is not slowed by
// a pause per step; a tick looks again at what no event announces.
template <typename Condition>
bool until(Condition condition, int askedMs = kHangMs) {
    const auto met = [&] {
        return (QTest::runningTest() && QTest::currentTestFailed()) || condition();
    };
    if (met()) return true;
    const QDeadlineTimer deadline(limitMs(askedMs), Qt::PreciseTimer);
    QTimer tick;
    tick.start(10);
    QEventLoop loop;
    while (!met()) {
        if (deadline.hasExpired()) {
            gaveUpOnce() = true;
            return false;
        }
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

}  // namespace hang_wait

// Qt's QTRY_* give up after five seconds, which a loaded machine can spend on
// a single turn of the event loop, and a failing one waits three times its
// limit to say how long would have done. Here every one waits as long as a
// hang (or the limit it is given) once, then checks as Qt's would.
#define QUORVEL_TRY(condition, timeout) \
    (void)hang_wait::until([&]() -> bool { return static_cast<bool>(condition); }, (timeout))

#undef QTRY_VERIFY_WITH_TIMEOUT
#define QTRY_VERIFY_WITH_TIMEOUT(expr, timeout) \
    do {                                        \
        QUORVEL_TRY(expr, timeout);             \
        QVERIFY(expr);                          \
    } while (false)
#undef QTRY_VERIFY2_WITH_TIMEOUT
#define QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, timeout) \
    do {                                                            \
        QUORVEL_TRY(expr, timeout);                                 \
        QVERIFY2(expr, messageExpression);                          \
    } while (false)
#undef QTRY_COMPARE_WITH_TIMEOUT
#define QTRY_COMPARE_WITH_TIMEOUT(expr, expected, timeout) \
    do {                                                   \
        QUORVEL_TRY((expr) == (expected), timeout);        \
        QCOMPARE(expr, expected);                          \
    } while (false)
#define QUORVEL_TRY_COMPARE_OP(left, right, op, check, timeout) \
    do {                                                        \
        QUORVEL_TRY((left)op(right), timeout);                  \
        check(left, right);                                     \
    } while (false)
#undef QTRY_COMPARE_EQ_WITH_TIMEOUT
#define QTRY_COMPARE_EQ_WITH_TIMEOUT(left, right, timeout) \
    QUORVEL_TRY_COMPARE_OP(left, right, ==, QCOMPARE_EQ, timeout)
#undef QTRY_COMPARE_NE_WITH_TIMEOUT
#define QTRY_COMPARE_NE_WITH_TIMEOUT(left, right, timeout) \
    QUORVEL_TRY_COMPARE_OP(left, right, !=, QCOMPARE_NE, timeout)
#undef QTRY_COMPARE_LT_WITH_TIMEOUT
#define QTRY_COMPARE_LT_WITH_TIMEOUT(left, right, timeout) \
    QUORVEL_TRY_COMPARE_OP(left, right, <, QCOMPARE_LT, timeout)
#undef QTRY_COMPARE_LE_WITH_TIMEOUT
#define QTRY_COMPARE_LE_WITH_TIMEOUT(left, right, timeout) \
    QUORVEL_TRY_COMPARE_OP(left, right, <=, QCOMPARE_LE, timeout)
#undef QTRY_COMPARE_GT_WITH_TIMEOUT
#define QTRY_COMPARE_GT_WITH_TIMEOUT(left, right, timeout) \
    QUORVEL_TRY_COMPARE_OP(left, right, >, QCOMPARE_GT, timeout)
#undef QTRY_COMPARE_GE_WITH_TIMEOUT
#define QTRY_COMPARE_GE_WITH_TIMEOUT(left, right, timeout) \
    QUORVEL_TRY_COMPARE_OP(left, right, >=, QCOMPARE_GE, timeout)

#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, kHangMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression) \
    QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, kHangMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, kHangMs)
#undef QTRY_COMPARE_EQ
#define QTRY_COMPARE_EQ(left, right) QTRY_COMPARE_EQ_WITH_TIMEOUT(left, right, kHangMs)
#undef QTRY_COMPARE_NE
#define QTRY_COMPARE_NE(left, right) QTRY_COMPARE_NE_WITH_TIMEOUT(left, right, kHangMs)
#undef QTRY_COMPARE_LT
#define QTRY_COMPARE_LT(left, right) QTRY_COMPARE_LT_WITH_TIMEOUT(left, right, kHangMs)
#undef QTRY_COMPARE_LE
#define QTRY_COMPARE_LE(left, right) QTRY_COMPARE_LE_WITH_TIMEOUT(left, right, kHangMs)
#undef QTRY_COMPARE_GT
#define QTRY_COMPARE_GT(left, right) QTRY_COMPARE_GT_WITH_TIMEOUT(left, right, kHangMs)
#undef QTRY_COMPARE_GE
#define QTRY_COMPARE_GE(left, right) QTRY_COMPARE_GE_WITH_TIMEOUT(left, right, kHangMs)
