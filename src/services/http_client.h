#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

#include "utils/text_form_exception.h"

class QHttpMultiPart;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// Outcome of one HTTP exchange. Every request is sent once; callers decide on
// further attempts from `kind`.
struct HttpResult {
    enum class Kind {
        Replied,        // a status line came back (any status)
        TimedOut,       // the wait ran out; the request was aborted
        NotDelivered,   // connection refused or host not found: the server never saw it
        SocketError,    // the connection failed after it was made (reset, closed, TLS),
                        // also part-way through a reply's body
        ProtocolError,  // the HTTP layer could not make sense of the exchange
        TooLarge,       // the reply passed its size limit; the transfer was aborted
        Cancelled       // the program closed while waiting; the request was aborted
    };
    Kind kind = Kind::Replied;
    int status = 0;
    HttpHeaders headers;
    QByteArray body;
    QString errorText;  // the failure's text form, for the other kinds
    // Set when the server answered with a redirect that was not followed
    // (status is the redirect's); the address it pointed to.
    QUrl refusedRedirect;

    QByteArray header(const QByteArray& name) const;
};

// An exchange that got no usable answer, raised by a caller that gives up on
// it; its text form is the result's own ("SocketException: ...",
// "TimeoutException: ...").
class HttpFailure : public TextFormException {
public:
    explicit HttpFailure(const HttpResult& result)
        : m_timedOut(result.kind == HttpResult::Kind::TimedOut), m_text(result.errorText) {}
    QString toString() const override { return m_text; }
    FailureReason describe() const override {
        FailureReason failure;
        failure.kind = m_timedOut ? FailureKind::TimedOut : FailureKind::Transport;
        failure.text = m_text;
        return failure;
    }
    const char* what() const noexcept override { return "HttpFailure"; }

private:
    bool m_timedOut;
    QString m_text;
};

// What one request may receive.
struct HttpLimits {
    // Largest reply body taken; none: the installation's limit (replyLimit()).
    std::optional<qint64> maxReplyBytes;
    // Whether a redirect may lead to another origin (scheme, host and port).
    // Never from https to http. Only for requests that carry no credential
    // and no body.
    bool crossOriginRedirects = false;
};

// The program's one HTTP entry point over a shared QNetworkAccessManager.
// A redirect is followed only to the origin of the request, so headers and
// bodies never reach another machine; any other redirect ends the request
// with its status and `refusedRedirect` set.
class HttpClient {
public:
    static QCoro::Task<HttpResult> send(QByteArray method, QUrl url, HttpHeaders headers,
                                        QByteArray body, std::chrono::milliseconds timeout,
                                        HttpLimits limits = {});
    // Multipart POST; the parts object is owned (and deleted) by the call.
    static QCoro::Task<HttpResult> sendMultipart(QUrl url, HttpHeaders headers,
                                                 QHttpMultiPart* parts,
                                                 std::chrono::milliseconds timeout,
                                                 HttpLimits limits = {});

    // Ends every wait for a reply from `path` that is under way as if its
    // time had run out; how many were ended. Tests that hold an answer use
    // it, so that an ordinary reply never has to beat a short time-out on a
    // busy machine.
    static int timeOutWaitsNow(const QString& path);

    // Whether a redirect from `from` to `to` is followed under `limits`.
    static bool mayFollowRedirect(const QUrl& from, const QUrl& to, const HttpLimits& limits);

    // The reply limit of the installation (AppConfig); tests put another in place.
    static qint64 replyLimit();
    static void setReplyLimit(std::optional<qint64> bytes);
    // The user's text for a reply that passed `limit` bytes.
    static QString tooLargeText(qint64 limit);
};
