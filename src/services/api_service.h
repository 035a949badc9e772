#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "services/api_exception.h"
#include "services/http_client.h"
#include "utils/ordered_json.h"

// Query parameters in the order they are written.
using QueryParams = QList<QPair<QString, QString>>;

// The program's one client of the backend: static members only. Holds the
// login token, builds the standard headers, sends requests with their attempts
// and time-outs and turns every reply into a JSON object or an ApiException.
// Reply maps are OrderedJson objects: readers must tell 5 from 5.0.
class ApiService {
public:
    ApiService() = delete;

    static void setAuthToken(const QString& token);
    static void clearAuthToken();
    static std::optional<QString> authToken();

    static QString baseUrl();
    static HttpHeaders _headers();
    static QUrl _url(const QString& path, const std::optional<QueryParams>& queryParams = {});
    // Form-encodes one key or value: UTF-8, unreserved kept, space as "+".
    static QByteArray formEncode(const QString& text);

    static QCoro::Task<OrderedJson> _get(QString path, std::optional<QueryParams> queryParams = {});
    static QCoro::Task<OrderedJson> _post(QString path, OrderedJson body);
    static QCoro::Task<OrderedJson> _put(QString path, OrderedJson body);
    static QCoro::Task<OrderedJson> _delete(QString path);
    static OrderedJson _handleResponse(const HttpResult& reply);

    // Sends one request to a fixed path with the given headers and passes the
    // reply to _handleResponse; for operations that make a single attempt.
    static QCoro::Task<OrderedJson> _sendOnce(QByteArray method, QString path, HttpHeaders headers,
                                              QByteArray body = {});

    // Waits between attempts and per attempt; tests shorten them.
    struct Timing {
        std::chrono::milliseconds attemptTimeout{60'000};
        std::function<QCoro::Task<>(std::chrono::milliseconds)> pause;  // empty: real timer
    };
    static void setTiming(Timing timing);
    static void resetTiming();
    static const Timing& timing();

    // Throws when the configured API root may not be used (nothing is sent).
    static void _ensureUsableRoot();
};
