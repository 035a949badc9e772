#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <chrono>

#include "services/http_client.h"
#include "utils/ordered_json.h"

// The two requests that bring a new company account into being. They go out
// beside the backend client: their own headers (never the login token), one
// attempt, their own wait. Every call answers with a reply map (a JSON
// object) and never throws: the backend's own object for status 200 or 201,
// otherwise {"success": false, "message": <why>}.
class RegistrationService {
public:
    explicit RegistrationService(std::chrono::milliseconds timeout = std::chrono::seconds(60));

    // Step 1: the owner's personal data, sent as given, in its order.
    QCoro::Task<OrderedJson> saveStep1(OrderedJson data);
    // Step 2: "session_token" first, then the company data in its order.
    QCoro::Task<OrderedJson> completeRegistration(QString sessionToken, OrderedJson companyData);

    static HttpHeaders _headers();
    // The reply map of a 200 or 201 answer.
    static OrderedJson _handleResponse(const HttpResult& reply);

    // The step-2 body, as completeRegistration sends it.
    static OrderedJson step2Body(const QString& sessionToken, const OrderedJson& companyData);
    static OrderedJson failure(const QString& message);

private:
    QCoro::Task<OrderedJson> post(QString path, QByteArray body, const char* stepTag);

    std::chrono::milliseconds m_timeout;
};
