/*
 * Points ApiService at the fake backend for the life of one object. It replaces the pause between
 * attempts with a coroutine that only appends the delay to a shared list, and the destructor
 * restores default timing and clears the token.
 */
#include "test_support.h"

#include "services/api_service.h"
#include "services/app_config.h"

TransportUnderTest::TransportUnderTest(FakeBackend& backend, std::chrono::milliseconds timeout)
    : m_pauses(std::make_shared<QList<std::chrono::milliseconds>>()) {
    AppConfig::setApiRoot(backend.apiRoot());
    AppConfig::setSiteRoot(backend.baseUrl());
    ApiService::clearAuthToken();
    ApiService::Timing timing;
    timing.attemptTimeout = timeout;
    auto pauses = m_pauses;
    timing.pause = [pauses](std::chrono::milliseconds d) -> QCoro::Task<> {
        pauses->append(d);
        co_return;
    };
    ApiService::setTiming(timing);
}

TransportUnderTest::~TransportUnderTest() {
    ApiService::resetTiming();
    ApiService::clearAuthToken();
}
