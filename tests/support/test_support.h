#pragma once

#include <QList>
#include <chrono>

#include "await_task.h"
#include "fake_backend.h"
#include "hang_wait.h"

// Points the backend client at `backend`: pauses between attempts are recorded
// instead of slept, the per-attempt wait is `timeout`. Only a test of a reply
// that never comes shortens it; on a busy machine a reply can take seconds.
class TransportUnderTest {
public:
    explicit TransportUnderTest(FakeBackend& backend,
                                std::chrono::milliseconds timeout = kHangWait);
    ~TransportUnderTest();

    QList<std::chrono::milliseconds> pauses() const { return *m_pauses; }

private:
    std::shared_ptr<QList<std::chrono::milliseconds>> m_pauses;
};

// How long a client waits for `reply`: briefly for one that never comes, as
// the test is then about the time-out itself; for any other as long as a
// hang, so a busy machine cannot turn an answer into a time-out.
inline std::chrono::milliseconds waitFor(const FakeReply& reply) {
    return reply.mode == FakeReply::Mode::NeverAnswer ? std::chrono::milliseconds(300) : kHangWait;
}
