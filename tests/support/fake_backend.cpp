/*
 * Serves scripted HTTP/1.1 answers to tests from a local TCP server. The bytes of each connection
 * collect in a buffer per socket. onReadyRead cuts complete requests off that buffer, records them
 * and asks replyFor for an answer, taken from the route queues, the fallback or a default 404. The
 * chosen reply's held flag, mode and delay then decide whether send writes it at once, after a
 * timer, on releaseHeld, or never. Scripting, counting and lookup all build keys through routeKey,
 * so a relative and an absolute path name the same route.
 */
#include "fake_backend.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <algorithm>

// The body goes out as given, under the default application/json Content-Type.
FakeReply FakeReply::json(int status, const QByteArray& body) {
    FakeReply r;
    r.status = status;
    r.body = body;
    return r;
}

FakeReply FakeReply::json(const QJsonObject& object, int status) {
    return json(status, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Clears the default JSON header first; an empty contentType leaves the reply with no Content-Type
// at all.
FakeReply FakeReply::raw(int status, const QByteArray& body, const QByteArray& contentType) {
    FakeReply r;
    r.status = status;
    r.body = body;
    r.headers = {};
    if (!contentType.isEmpty()) r.headers.append({"Content-Type", contentType});
    return r;
}

FakeReply FakeReply::neverAnswer() {
    FakeReply r;
    r.mode = Mode::NeverAnswer;
    return r;
}

FakeReply FakeReply::closeConnection() {
    FakeReply r;
    r.mode = Mode::Close;
    return r;
}

// Keeps the status and headers; the CutBody mode makes send write only half of the body.
FakeReply FakeReply::cutBody(int status, const QByteArray& body) {
    FakeReply r = json(status, body);
    r.mode = Mode::CutBody;
    return r;
}

// Built from raw with an empty content type, so Location is the only header and the body is empty.
FakeReply FakeReply::redirect(int status, const QString& location) {
    FakeReply r = raw(status, {}, {});
    r.headers.append({"Location", location.toUtf8()});
    return r;
}

// Returns the first match, compared case-insensitively; a missing header and a header sent empty
// both give an empty array, and hasHeader tells them apart.
QByteArray RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray& name) const {
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// "a=1+2&b" gives ("a","1 2") and ("b",""). '+' becomes a space before percent-decoding, so "%2B"
// still decodes to '+'. An empty part, as in "a&&b", yields an empty pair.
QList<QPair<QString, QString>> RecordedRequest::query() const {
    QList<QPair<QString, QString>> pairs;
    if (rawQuery.isEmpty()) return pairs;
    for (const QByteArray& part : rawQuery.split('&')) {
        const int eq = part.indexOf('=');
        auto decode = [](QByteArray s) {
            s.replace('+', ' ');
            return QUrl::fromPercentEncoding(s);
        };
        if (eq < 0)
            pairs.append({decode(part), QString()});
        else
            pairs.append({decode(part.left(eq)), decode(part.mid(eq + 1))});
    }
    return pairs;
}

// Invalid JSON, or JSON that is not an object, gives an empty object.
QJsonObject RecordedRequest::jsonBody() const {
    return QJsonDocument::fromJson(body).object();
}

// Port 0 lets the system pick a free port. Each new connection gets its own buffer, and on
// disconnect that buffer is dropped and the socket is deleted later.
FakeBackend::FakeBackend(QObject* parent) : QObject(parent), m_server(new QTcpServer(this)) {
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            m_buffers.insert(socket, {});
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_buffers.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

FakeBackend::~FakeBackend() = default;

quint16 FakeBackend::port() const {
    return m_server->serverPort();
}
QString FakeBackend::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}
QString FakeBackend::apiRoot() const {
    return baseUrl() + QStringLiteral("/backend/api");
}

// ("GET", "products.php") gives "GET /backend/api/products.php", while "/x" is kept as "GET /x".
QString FakeBackend::routeKey(const QByteArray& method, const QString& path) const {
    const QString absolute =
        path.startsWith(QLatin1Char('/')) ? path : QStringLiteral("/backend/api/") + path;
    return QString::fromLatin1(method) + QLatin1Char(' ') + absolute;
}

void FakeBackend::on(const QByteArray& method, const QString& path, const FakeReply& reply) {
    m_routes[routeKey(method, path)].append(reply);
}

void FakeBackend::on(const QByteArray& method, const QString& path,
                     const QList<FakeReply>& replies) {
    m_routes[routeKey(method, path)].append(replies);
}

void FakeBackend::replace(const QByteArray& method, const QString& path, const FakeReply& reply) {
    m_routes[routeKey(method, path)] = {reply};
}

void FakeBackend::setFallback(std::function<FakeReply(const RecordedRequest&)> handler) {
    m_fallback = std::move(handler);
}

// Counts recorded requests whose normalized key equals the asked one.
int FakeBackend::count(const QByteArray& method, const QString& path) const {
    const QString key = routeKey(method, path);
    int n = 0;
    for (const auto& r : m_requests)
        if (routeKey(r.method, r.path) == key) ++n;
    return n;
}

RecordedRequest FakeBackend::last() const {
    return m_requests.isEmpty() ? RecordedRequest{} : m_requests.last();
}

// Held replies and connection buffers are left untouched.
void FakeBackend::clear() {
    m_requests.clear();
    m_routes.clear();
    m_fallback = nullptr;
}

// A queue of two or more gives up its front entry; the last entry is never taken, so it repeats.
// For example, scripting {A, B} answers A, then B, B and so on. An empty queue falls through to
// the fallback.
FakeReply FakeBackend::replyFor(const RecordedRequest& request) {
    auto it = m_routes.find(routeKey(request.method, request.path));
    if (it != m_routes.end() && !it->isEmpty()) {
        if (it->size() > 1) return it->takeFirst();
        return it->first();
    }
    if (m_fallback) return m_fallback(request);
    return FakeReply::json(404, R"({"success":false,"message":"Rota não roteirizada no teste"})");
}

// Loops so that several requests arriving in one read are each handled. It returns early while the
// headers or the body are incomplete and keeps the buffer for the next readyRead. Lines are split
// on '\n' and trimmed, which strips the '\r'.
void FakeBackend::onReadyRead(QTcpSocket* socket) {
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    for (;;) {
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        RecordedRequest request;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        const QByteArray target = requestLine.value(1);
        // A missing or unparsable Content-Length counts as 0, so such a request is treated as
        // having no body.
        qsizetype contentLength = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const int colon = line.indexOf(':');
            if (colon <= 0) continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                contentLength = value.toLongLong();
        }
        // With headerEnd 100 and Content-Length 10, it waits until 114 bytes are buffered.
        if (buffer.size() < headerEnd + 4 + contentLength) return;
        request.body = buffer.mid(headerEnd + 4, contentLength);
        buffer.remove(0, headerEnd + 4 + contentLength);
        const int q = target.indexOf('?');
        request.path = QUrl::fromPercentEncoding(q < 0 ? target : target.left(q));
        request.rawQuery = q < 0 ? QByteArray() : target.mid(q + 1);
        m_requests.append(request);
        // Emitted before the reply is chosen or sent.
        emit requestReceived();

        const FakeReply reply = replyFor(request);
        // Nothing is written and the connection stays open; parsing goes on with any further
        // buffered requests.
        if (reply.mode == FakeReply::Mode::NeverAnswer) continue;
        // Checked before Close and delay. releaseHeld later hands the reply straight to send, so
        // its delayMs is not applied.
        if (reply.held) {
            m_held.append({QPointer<QTcpSocket>(socket), reply});
            continue;
        }
        // Returns without parsing whatever is left in the buffer.
        if (reply.mode == FakeReply::Mode::Close) {
            socket->abort();
            return;
        }
        if (reply.delayMs > 0) {
            // The QPointer and the state check skip the send if the socket was deleted or
            // disconnected during the delay.
            QPointer<QTcpSocket> guard(socket);
            QTimer::singleShot(reply.delayMs, this, [this, guard, reply] {
                if (guard && guard->state() == QAbstractSocket::ConnectedState) send(guard, reply);
            });
        } else {
            send(socket, reply);
        }
    }
}

// A negative count releases all replies, and a count larger than the list is clamped to its size.
// The due slice is removed before sending, so a reply whose socket is gone is dropped but still
// counted as released.
void FakeBackend::releaseHeld(int count) {
    const qsizetype n = count < 0 ? m_held.size() : std::min<qsizetype>(count, m_held.size());
    const QList<QPair<QPointer<QTcpSocket>, FakeReply>> due = m_held.mid(0, n);
    m_held.remove(0, n);
    for (const auto& [socket, reply] : due)
        if (socket && socket->state() == QAbstractSocket::ConnectedState) send(socket, reply);
}

void FakeBackend::send(QTcpSocket* socket, const FakeReply& reply) {
    // The reason phrase is always "Status", whatever the code.
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
    for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
    // A 2500-byte body goes out as chunks of 400, 400 and 1c4 (hex) bytes, followed by the zero
    // chunk. Neither Content-Length nor CutBody applies in this mode.
    if (reply.chunked) {
        out += "Transfer-Encoding: chunked\r\nConnection: keep-alive\r\n\r\n";
        for (qsizetype at = 0; at < reply.body.size(); at += 1024) {
            const QByteArray chunk = reply.body.mid(at, 1024);
            out += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
        }
        out += "0\r\n\r\n";
        socket->write(out);
        return;
    }
    // Announces the full length even for CutBody, so the client sees the body end short.
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += "Connection: keep-alive\r\n\r\n";
    if (reply.mode == FakeReply::Mode::CutBody) {
        // An 11-byte body writes 5 bytes; disconnectFromHost then closes the connection once the
        // pending data is written.
        out += reply.body.left(reply.body.size() / 2);
        socket->write(out);
        socket->disconnectFromHost();
        return;
    }
    out += reply.body;
    socket->write(out);
}
