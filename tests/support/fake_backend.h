#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

// One scripted answer of the fake backend.
struct FakeReply {
    // CutBody: the status line, headers and the full Content-Length, then
    // half the body, and the connection closes.
    enum class Mode { Respond, NeverAnswer, Close, CutBody };
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", "application/json"}};
    QByteArray body;
    int delayMs = 0;
    Mode mode = Mode::Respond;
    // Sent in chunks, with no length announced up front.
    bool chunked = false;
    // Kept back until the test lets it go (FakeBackend::releaseHeld): a slow
    // link whose answers come when the test says, not after a guessed time.
    bool held = false;

    static FakeReply json(int status, const QByteArray& body);
    static FakeReply json(const QJsonObject& object, int status = 200);
    static FakeReply raw(int status, const QByteArray& body, const QByteArray& contentType);
    static FakeReply neverAnswer();
    static FakeReply closeConnection();
    static FakeReply cutBody(int status, const QByteArray& body);
    // A redirect to `location` with the given status (301, 302, 303, 307, 308).
    static FakeReply redirect(int status, const QString& location);
};

// One request as the fake backend received it, bytes as sent.
struct RecordedRequest {
    QByteArray method;
    QString path;         // decoded path, e.g. "/backend/api/products.php"
    QByteArray rawQuery;  // exactly as sent, without "?"
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // Decoded query pairs in order ("+" read as space).
    QList<QPair<QString, QString>> query() const;
    QJsonObject jsonBody() const;
};

// A backend for tests on 127.0.0.1 and a random port. Each test scripts the
// answers per method and path and reads back every request received. Answers
// scripted for one route are used in order; the last one repeats.
class FakeBackend : public QObject {
    Q_OBJECT
public:
    explicit FakeBackend(QObject* parent = nullptr);
    ~FakeBackend() override;

    quint16 port() const;
    QString baseUrl() const;  // "http://127.0.0.1:<port>"
    QString apiRoot() const;  // baseUrl() + "/backend/api"

    // `path` relative to the API root ("products.php"), or absolute ("/x").
    void on(const QByteArray& method, const QString& path, const FakeReply& reply);
    void on(const QByteArray& method, const QString& path, const QList<FakeReply>& replies);
    // Forgets what was scripted for the route, then scripts `reply`.
    void replace(const QByteArray& method, const QString& path, const FakeReply& reply);
    // Called for every request that no scripted route matches.
    void setFallback(std::function<FakeReply(const RecordedRequest&)> handler);

    // Replies marked `held` that came due and were not sent yet.
    int heldCount() const { return int(m_held.size()); }
    // Sends the oldest `count` held replies (all when negative), in the order
    // their requests came.
    void releaseHeld(int count = -1);

    const QList<RecordedRequest>& requests() const { return m_requests; }
    int count(const QByteArray& method, const QString& path) const;
    RecordedRequest last() const;
    void clear();

signals:
    void requestReceived();

private:
    struct Connection;
    void onReadyRead(QTcpSocket* socket);
    FakeReply replyFor(const RecordedRequest& request);
    void send(QTcpSocket* socket, const FakeReply& reply);
    QString routeKey(const QByteArray& method, const QString& path) const;

    QTcpServer* m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QHash<QString, QList<FakeReply>> m_routes;
    std::function<FakeReply(const RecordedRequest&)> m_fallback;
    QList<RecordedRequest> m_requests;
    QList<QPair<QPointer<QTcpSocket>, FakeReply>> m_held;
};
