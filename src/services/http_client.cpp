#include "services/http_client.h"

#include <QCoreApplication>
#include <QHttpMultiPart>
#include <QIODevice>
#include <cstring>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <qcoro/qcorosignal.h>

namespace {

QPointer<QNetworkAccessManager>& managerSlot() {
    static QPointer<QNetworkAccessManager> nam;
    return nam;
}

// The manager must go before the application object starts tearing down: as
// a child of it, its network thread could still deliver events through an
// application that is half destroyed (a crash at exit with a request in flight).
void deleteManager() { delete managerSlot().data(); }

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

QString textForm(HttpResult::Kind kind, const QString& detail) {
    switch (kind) {
        case HttpResult::Kind::ProtocolError:
            return QStringLiteral("HttpException: ") + detail;
        default:
            return QStringLiteral("SocketException: ") + detail;
    }
}

QCoro::Task<HttpResult> await(QNetworkReply* rawReply, std::chrono::milliseconds timeout) {
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        rawReply, [](QNetworkReply* r) { r->deleteLater(); });
    auto timedOut = std::make_shared<bool>(false);
    QTimer timer;
    timer.setSingleShot(true);
    // When the wait ends the request is aborted, so a late reply can never be
    // taken for a second delivery of the same request.
    QObject::connect(&timer, &QTimer::timeout, reply.get(), [timedOut, r = reply.get()] {
        *timedOut = true;
        r->abort();
    });
    timer.start(timeout);
    if (!reply->isFinished()) co_await qCoro(reply.get(), &QNetworkReply::finished);
    timer.stop();

    HttpResult result;
    if (*timedOut) {
        result.kind = HttpResult::Kind::TimedOut;
        const auto ms = timeout.count();
        result.errorText = QStringLiteral("TimeoutException: sem resposta em %1 s")
                               .arg(ms % 1000 == 0 ? QString::number(ms / 1000)
                                                   : QString::number(ms / 1000.0, 'f', 3));
        co_return result;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() > 0) {
        result.kind = HttpResult::Kind::Replied;
        result.status = status.toInt();
        result.headers = reply->rawHeaderPairs();
        result.body = reply->readAll();
        co_return result;
    }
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
    qint64 bytesAvailable() const override { return m_data.size() - m_pos + QIODevice::bytesAvailable(); }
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
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    // Our own wait decides; the manager's default would abort silently at 30 s.
    request.setTransferTimeout(0);
    return request;
}

}  // namespace

QByteArray HttpResult::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

QCoro::Task<HttpResult> HttpClient::send(QByteArray method, QUrl url, HttpHeaders headers,
                                         QByteArray body, std::chrono::milliseconds timeout) {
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
    co_return co_await await(reply, timeout);
}

QCoro::Task<HttpResult> HttpClient::sendMultipart(QUrl url, HttpHeaders headers,
                                                  QHttpMultiPart* parts,
                                                  std::chrono::milliseconds timeout) {
    QNetworkReply* reply = manager()->post(makeRequest(url, headers), parts);
    parts->setParent(reply);
    co_return co_await await(reply, timeout);
}
