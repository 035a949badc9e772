#pragma once

#include <QList>
#include <chrono>

#include "await_task.h"
#include "fake_backend.h"

// Points the backend client at `backend` with short waits: pauses between
// attempts are recorded instead of slept, the per-attempt wait is `timeout`.
class TransportUnderTest {
public:
    explicit TransportUnderTest(
        FakeBackend& backend, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
    ~TransportUnderTest();

    QList<std::chrono::milliseconds> pauses() const { return *m_pauses; }

private:
    std::shared_ptr<QList<std::chrono::milliseconds>> m_pauses;
};
