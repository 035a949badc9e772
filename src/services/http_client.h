#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>
#include <qcoro/qcorotask.h>

class QHttpMultiPart;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// Outcome of one HTTP exchange. Every request is sent once; callers decide on
// further attempts from `kind`.
struct HttpResult {
    enum class Kind {
        Replied,       // a status line came back (any status)
        TimedOut,      // the wait ran out; the request was aborted
        NotDelivered,  // connection refused or host not found: the server never saw it
        SocketError,   // the connection failed after it was made (reset, closed, TLS)
        ProtocolError  // the HTTP layer could not make sense of the exchange
    };
    Kind kind = Kind::Replied;
    int status = 0;
    HttpHeaders headers;
    QByteArray body;
    QString errorText;  // the failure's text form, for the other kinds

    QByteArray header(const QByteArray& name) const;
};

// The program's one HTTP entry point over a shared QNetworkAccessManager.
class HttpClient {
public:
    static QCoro::Task<HttpResult> send(QByteArray method, QUrl url, HttpHeaders headers,
                                        QByteArray body, std::chrono::milliseconds timeout);
    // Multipart POST; the parts object is owned (and deleted) by the call.
    static QCoro::Task<HttpResult> sendMultipart(QUrl url, HttpHeaders headers,
                                                 QHttpMultiPart* parts,
                                                 std::chrono::milliseconds timeout);
};
