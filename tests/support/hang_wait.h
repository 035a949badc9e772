#pragma once

#include <QTest>
#include <chrono>

// The limit of a wait in a test (QTRY_*_WITH_TIMEOUT, qWaitFor, a reply's
// time-out on a path that is meant to succeed): the wait ends as soon as its
// condition holds, so the limit only says when to give up. It is long enough
// that only a hang reaches it, never a machine busy with other work (a CI
// runner, every core taken), and well inside CTest's time-out.
inline constexpr int kHangMs = 60'000;
inline constexpr std::chrono::milliseconds kHangWait{kHangMs};

// Qt's plain QTRY_* give up after five seconds, which a loaded machine can
// spend on a single turn of the event loop; here they wait as long as a hang.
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
