#include "services/http_client.h"

#include <qcoro/qcorosignal.h>
#include <QCoreApplication>
#include <QDebug>
#include <QHttpMultiPart>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include "services/app_config.h"

namespace {

// Set once the manager is going: what an abort ends from then on is the
// program closing, not the network failing, and is not worth another attempt.
bool closing = false;

QPointer<QNetworkAccessManager>& managerSlot() {
    static QPointer<QNetworkAccessManager> nam;
    return nam;
}

// The manager must go before the application object starts tearing down: as
// a child of it, its network thread could still deliver events through an
// application that is half destroyed (a crash at exit with a request in flight).
// A request still in flight is aborted first and its waiter told at once (the
// event loop has stopped for good): deleting the reply alone would leave
// every coroutine waiting on it suspended for ever, frames never freed.
void deleteManager() {
    QNetworkAccessManager* nam = managerSlot().data();
    if (!nam) return;
    closing = true;
    // A reply that finished just before has its waiter's wake-up still queued.
    for (QNetworkReply* reply : nam->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly)) {
        if (!reply->isFinished()) reply->abort();
        QCoreApplication::sendPostedEvents(reply, QEvent::MetaCall);
    }
    delete nam;
    closing = false;
}

QNetworkAccessManager* manager() {
    QPointer<QNetworkAccessManager>& nam = managerSlot();
    if (!nam) {
        nam = new QNetworkAccessManager();
        qAddPostRoutine(deleteManager);
    }
    return nam;
}

HttpResult::Kind classify(QNetworkReply::NetworkError error) {
    switch (error) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyNotFoundError:
            return HttpResult::Kind::NotDelivered;
        case QNetworkReply::ProtocolUnknownError:
        case QNetworkReply::ProtocolInvalidOperationError:
        case QNetworkReply::ProtocolFailure:
        case QNetworkReply::TooManyRedirectsError:
        case QNetworkReply::InsecureRedirectError:
            return HttpResult::Kind::ProtocolError;
        default:
            return HttpResult::Kind::SocketError;
    }
}

// What the seller reads of a failed exchange, by its kind: Qt's own words
// ("Connection refused", "Unknown error") are English, say nothing to a
// shop and end up glued to the messages that embed them. They go to the
// console instead.
QString textForm(HttpResult::Kind kind, const QString& systemText) {
    qDebug().noquote() << "❌ [HTTP] Falha de rede:" << systemText;
    switch (kind) {
        case HttpResult::Kind::NotDelivered:
            return QStringLiteral("não foi possível conectar ao servidor");
        case HttpResult::Kind::ProtocolError:
            return QStringLiteral("o servidor respondeu de forma inválida");
        case HttpResult::Kind::Cancelled:
            return QStringLiteral("o programa está sendo fechado");
        default:
            return QStringLiteral("a conexão com o servidor foi interrompida");
    }
}

int defaultPort(const QString& scheme) {
    if (scheme == u"https") return 443;
    if (scheme == u"http") return 80;
    return -1;
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort(a.scheme().toLower())) == b.port(defaultPort(b.scheme().toLower()));
}

}  // namespace

bool HttpClient::mayFollowRedirect(const QUrl& from, const QUrl& to, const HttpLimits& limits) {
    const QString fromScheme = from.scheme().toLower();
    const QString toScheme = to.scheme().toLower();
    if (toScheme != u"https" && toScheme != u"http") return false;
    if (fromScheme == u"https" && toScheme != u"https") return false;
    return limits.crossOriginRedirects || sameOrigin(from, to);
}

namespace {

// Errors of the connection itself, as opposed to those Qt derives from an
// error status: after a status line they mean the body did not arrive whole.
bool isTransportError(QNetworkReply::NetworkError error) {
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
           error == QNetworkReply::ProtocolFailure;
}

// Takes what the reply holds, piece by piece, up to one byte past `maxBytes`:
// a compressed reply inflates as it is read, so its real size shows only
// here. False when the body passed the limit.
bool takeBody(QNetworkReply* reply, QByteArray& body, qint64 maxBytes) {
    constexpr qint64 kPiece = 64 * 1024;
    while (true) {
        const qint64 room = maxBytes - body.size() + 1;
        const qsizetype before = body.size();
        body.resize(before + qsizetype(std::min(kPiece, room)));
        const qint64 n = reply->read(body.data() + before, body.size() - before);
        body.resize(before + qsizetype(std::max<qint64>(n, 0)));
        if (n <= 0) return true;
        if (body.size() > maxBytes) return false;
    }
}

std::optional<qint64>& replyLimitOverride() {
    static std::optional<qint64> limit;
    return limit;
}

// The waits under way, by number, each with its path and what ends it as a
// run-out time does (HttpClient::timeOutWaitsNow).
struct Wait {
    QString path;
    std::function<void()> timeOut;
};
std::map<quint64, Wait>& waitsUnderWay() {
    static std::map<quint64, Wait> waits;
    return waits;
}

QCoro::Task<HttpResult> await(QNetworkReply* rawReply, std::chrono::milliseconds timeout,
                              HttpLimits limits) {
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        rawReply, [](QNetworkReply* r) { r->deleteLater(); });
    const qint64 maxBytes = limits.maxReplyBytes.value_or(HttpClient::replyLimit());
    struct Watch {
        bool timedOut = false;
        bool tooLarge = false;
        QUrl refusedRedirect;
        int redirectStatus = 0;
        QByteArray body;
    };
    auto watch = std::make_shared<Watch>();
    const QUrl origin = reply->url();
    QTimer timer;
    timer.setSingleShot(true);
    // When the wait ends the request is aborted, so a late reply can never be
    // taken for a second delivery of the same request.
    QObject::connect(&timer, &QTimer::timeout, reply.get(), [watch, r = reply.get()] {
        watch->timedOut = true;
        r->abort();
    });
    // The body is taken as it comes, so that a reply past its limit is cut
    // off there instead of being held whole in memory first.
    QObject::connect(
        reply.get(), &QNetworkReply::metaDataChanged, reply.get(),
        [watch, maxBytes, r = reply.get()] {
            const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > maxBytes && !watch->tooLarge) {
                watch->tooLarge = true;
                r->abort();
            }
        });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(),
                     [watch, maxBytes, r = reply.get()] {
                         if (watch->tooLarge) return;
                         if (watch->body.size() + r->bytesAvailable() > maxBytes ||
                             !takeBody(r, watch->body, maxBytes)) {
                             watch->tooLarge = true;
                             watch->body.clear();
                             r->abort();
                         }
                     });
    QObject::connect(reply.get(), &QNetworkReply::redirected, reply.get(),
                     [watch, limits, origin, r = reply.get()](const QUrl& target) {
                         const QUrl to = r->url().resolved(target);
                         if (HttpClient::mayFollowRedirect(origin, to, limits)) {
                             emit r->redirectAllowed();
                             return;
                         }
                         watch->refusedRedirect = to;
                         watch->redirectStatus =
                             r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                         r->abort();
                     });
    timer.start(timeout);
    static quint64 lastWait = 0;
    const quint64 wait = ++lastWait;
    waitsUnderWay()[wait] = Wait{origin.path(), [watch, r = reply.get()] {
                                     watch->timedOut = true;
                                     r->abort();
                                 }};
    const auto waitEnded = qScopeGuard([wait] { waitsUnderWay().erase(wait); });
    if (!reply->isFinished()) co_await qCoro(reply.get(), &QNetworkReply::finished);
    timer.stop();

    HttpResult result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool answered =
        status.isValid() && status.toInt() > 0 && !isTransportError(reply->error());
    if (closing && !answered && !watch->tooLarge && !watch->refusedRedirect.isValid()) {
        result.kind = HttpResult::Kind::Cancelled;
        result.errorText = textForm(result.kind, reply->errorString());
        co_return result;
    }
    if (watch->timedOut) {
        result.kind = HttpResult::Kind::TimedOut;
        const auto ms = timeout.count();
        result.errorText = QStringLiteral("sem resposta do servidor em %1 s")
                               .arg(ms % 1000 == 0 ? QString::number(ms / 1000)
                                                   : QString::number(ms / 1000.0, 'f', 3));
        co_return result;
    }
    if (watch->tooLarge) {
        result.kind = HttpResult::Kind::TooLarge;
        result.errorText = HttpClient::tooLargeText(maxBytes);
        co_return result;
    }
    if (watch->refusedRedirect.isValid()) {
        result.kind = HttpResult::Kind::Replied;
        result.status = watch->redirectStatus;
        result.headers = reply->rawHeaderPairs();
        result.refusedRedirect = watch->refusedRedirect;
        co_return result;
    }
    if (answered) {
        if (watch->body.size() + reply->bytesAvailable() > maxBytes ||
            !takeBody(reply.get(), watch->body, maxBytes)) {
            result.kind = HttpResult::Kind::TooLarge;
            result.errorText = HttpClient::tooLargeText(maxBytes);
            co_return result;
        }
        result.kind = HttpResult::Kind::Replied;
        result.status = status.toInt();
        result.headers = reply->rawHeaderPairs();
        result.body = std::move(watch->body);
        // A redirect the manager did not take up itself (a body it cannot
        // send again) ends here all the same.
        const QByteArray location = result.header("Location");
        if (result.status >= 300 && result.status < 400 && !location.isEmpty())
            result.refusedRedirect = reply->url().resolved(QUrl::fromEncoded(location));
        co_return result;
    }
    // No status line, or a connection that closed before the whole body came.
    result.kind = classify(reply->error());
    result.errorText = textForm(result.kind, reply->errorString());
    co_return result;
}

// An upload body that can be read once only. The network manager silently
// sends a request again when a connection drops before the reply; for a POST
// that could record a sale twice, so its body must not be rewindable and the
// manager reports the drop instead.
class OneShotBody : public QIODevice {
public:
    explicit OneShotBody(QByteArray data) : m_data(std::move(data)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        return m_data.size() - m_pos + QIODevice::bytesAvailable();
    }
    bool reset() override { return false; }

protected:
    qint64 readData(char* out, qint64 max) override {
        const qint64 n = qMin(max, qint64(m_data.size()) - m_pos);
        if (n <= 0) return m_pos >= m_data.size() ? -1 : 0;
        memcpy(out, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_pos = 0;
};

QNetworkRequest makeRequest(const QUrl& url, const HttpHeaders& headers) {
    QNetworkRequest request(url);
    // A compressed reply inflates only as it is read, and takeBody() reads
    // it piece by piece and stops it past the reply limit, as any reply too
    // large. The network layer's own guard measured the whole body up front
    // and failed it with an empty or cut body, which was then read as bad
    // JSON ("Erro de formatação") or an empty reply.
    request.setDecompressedSafetyCheckThreshold(-1);
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    // Our own wait decides; the manager's default would abort silently at 30 s.
    request.setTransferTimeout(0);
    // Each redirect is checked before it is followed: the manager would
    // otherwise send the same headers (the login token) and body anywhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    return request;
}

}  // namespace

int HttpClient::timeOutWaitsNow(const QString& path) {
    QList<quint64> ending;
    for (const auto& [number, wait] : waitsUnderWay())
        if (wait.path == path) ending.append(number);
    // Ending one may resume its caller, which may start or end other waits.
    int ended = 0;
    for (const quint64 number : ending) {
        const auto it = waitsUnderWay().find(number);
        if (it == waitsUnderWay().end()) continue;
        const std::function<void()> timeOut = it->second.timeOut;
        timeOut();
        ++ended;
    }
    return ended;
}

QByteArray HttpResult::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

qint64 HttpClient::replyLimit() {
    if (const auto& limit = replyLimitOverride()) return *limit;
    return AppConfig::maxReplyBytes();
}

void HttpClient::setReplyLimit(std::optional<qint64> bytes) {
    replyLimitOverride() = bytes;
}

QString HttpClient::tooLargeText(qint64 limit) {
    const qint64 mib = 1024 * 1024;
    const QString size = limit >= mib && limit % mib == 0 ? QStringLiteral("%1 MB").arg(limit / mib)
                                                          : QStringLiteral("%1 bytes").arg(limit);
    return QStringLiteral(
               "Resposta grande demais: o servidor passou do limite de %1 e a resposta foi "
               "interrompida.")
        .arg(size);
}

QCoro::Task<HttpResult> HttpClient::send(QByteArray method, QUrl url, HttpHeaders headers,
                                         QByteArray body, std::chrono::milliseconds timeout,
                                         HttpLimits limits) {
    const QNetworkRequest request = makeRequest(url, headers);
    QNetworkReply* reply = nullptr;
    if (method == "GET") {
        reply = manager()->get(request);
    } else if (method == "DELETE" && body.isEmpty()) {
        reply = manager()->deleteResource(request);
    } else if (method == "POST") {
        QNetworkRequest once = request;
        once.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        once.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        auto* device = new OneShotBody(body);
        reply = manager()->sendCustomRequest(once, method, device);
        device->setParent(reply);
    } else {
        reply = manager()->sendCustomRequest(request, method, body);
    }
    co_return co_await await(reply, timeout, limits);
}

QCoro::Task<HttpResult> HttpClient::sendMultipart(QUrl url, HttpHeaders headers,
                                                  QHttpMultiPart* parts,
                                                  std::chrono::milliseconds timeout,
                                                  HttpLimits limits) {
    QNetworkReply* reply = manager()->post(makeRequest(url, headers), parts);
    parts->setParent(reply);
    co_return co_await await(reply, timeout, limits);
}
