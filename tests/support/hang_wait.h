#pragma once

#include <chrono>

// The limit of a wait in a test (QTRY_*_WITH_TIMEOUT, qWaitFor, a reply's
// time-out on a path that is meant to succeed): the wait ends as soon as its
// condition holds, so the limit only says when to give up. It is long enough
// that only a hang reaches it, never a machine busy with other work (a CI
// runner, every core taken), and well inside CTest's time-out.
inline constexpr int kHangMs = 60'000;
inline constexpr std::chrono::milliseconds kHangWait{kHangMs};
