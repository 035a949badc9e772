#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <optional>

// A download server for the updater's tests, speaking raw HTTP so that each
// test can shape the answer: any status, type and extra headers (a redirect's
// Location), a Content-Length that is missing or larger than the body, or a
// body that stops half-way. Each path may have an answer of its own; it can
// speak TLS with a certificate made for the test.
class InstallerServer : public QObject {
public:
    struct Answer {
        int status = 200;
        QByteArray contentType = "application/x-msdownload";
        std::optional<qint64> contentLength;  // none: no header, the body ends at close
        QByteArray body;
        bool hold = false;  // after the body, keep the connection open and silent
        QList<QPair<QByteArray, QByteArray>> headers;  // sent as they are
        // After the body, this many bytes more ('Z'), made only as the
        // connection takes them: a large download without a large buffer.
        qint64 stream = 0;
        // After the body, one byte every this many milliseconds, for ever.
        int trickleMs = 0;
    };

    // A certificate for 127.0.0.1 that the test may choose to trust.
    struct Tls {
        QSslConfiguration server;
        QByteArray caPem;
    };

    explicit InstallerServer(const Tls* tls = nullptr) {
        if (tls) {
            auto* server = new QSslServer(this);
            server->setSslConfiguration(tls->server);
            m_server = server;
        } else {
            m_server = new QTcpServer(this);
        }
        m_server->listen(QHostAddress::LocalHost, 0);
        // Emitted once a connection is usable: at once in plain text, after
        // the handshake over TLS.
        QObject::connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = m_server->nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this,
                                 [this, socket] { onRead(socket); });
                if (socket->bytesAvailable() > 0) onRead(socket);
            }
        });
    }

    // The answer for every path without one of its own.
    void setAnswer(Answer answer) { m_answer = std::move(answer); }
    void setAnswer(const QString& path, Answer answer) { m_paths.insert(path, std::move(answer)); }
    // A redirect with `status` to `location`.
    void redirect(const QString& path, int status, const QString& location,
                  QList<QPair<QByteArray, QByteArray>> more = {}) {
        Answer answer;
        answer.status = status;
        answer.contentType = "text/html";
        answer.body = "moved";
        answer.contentLength = answer.body.size();
        answer.headers = std::move(more);
        answer.headers.prepend({"Location", location.toUtf8()});
        setAnswer(path, std::move(answer));
    }

    QString url(const QString& path = QStringLiteral("/Quorvel-Setup.exe")) const {
        return QStringLiteral("%1://127.0.0.1:%2%3")
            .arg(qobject_cast<QSslServer*>(m_server) ? QStringLiteral("https")
                                                     : QStringLiteral("http"))
            .arg(m_server->serverPort())
            .arg(path);
    }
    int requestCount() const { return int(m_heads.size()); }
    QByteArray lastRequestLine() const {
        return m_heads.isEmpty() ? QByteArray()
                                 : m_heads.last().left(m_heads.last().indexOf("\r\n"));
    }
    // Every request's head (request line and headers), in the order they came.
    QList<QByteArray> requestHeads() const { return m_heads; }
    QStringList requestedPaths() const {
        QStringList paths;
        for (const QByteArray& head : m_heads)
            paths.append(QString::fromLatin1(head.split(' ').value(1)));
        return paths;
    }

    // `size` bytes that start with `head` ("MZ" for a Windows program).
    static QByteArray body(qint64 size, const QByteArray& head = "MZ") {
        QByteArray bytes(size, '\x5A');
        bytes.replace(0, std::min<qint64>(head.size(), size), head.left(size));
        return bytes;
    }

    // A self-signed certificate for 127.0.0.1 made with the openssl tool in
    // `folder`; none when the tool is missing or fails.
    static std::optional<Tls> makeTls(const QString& folder) {
        const QString key = QDir(folder).filePath(QStringLiteral("tls-key.pem"));
        const QString cert = QDir(folder).filePath(QStringLiteral("tls-cert.pem"));
        QProcess openssl;
        openssl.start(
            QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
             QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
             QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert, QStringLiteral("-days"),
             QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
             QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) return std::nullopt;
        QFile keyFile(key);
        QFile certFile(cert);
        if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly))
            return std::nullopt;
        Tls tls;
        tls.caPem = certFile.readAll();
        tls.server = QSslConfiguration::defaultConfiguration();
        tls.server.setLocalCertificate(QSslCertificate(tls.caPem, QSsl::Pem));
        tls.server.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem));
        tls.server.setPeerVerifyMode(QSslSocket::VerifyNone);
        return tls;
    }

private:
    void onRead(QTcpSocket* socket) {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n") || m_answered.contains(socket)) return;
        m_answered.append(socket);
        const QByteArray head = buffer.left(buffer.indexOf("\r\n\r\n"));
        m_heads.append(head);
        const QString path = QString::fromLatin1(head.split(' ').value(1));
        const Answer& answer = m_paths.contains(path) ? m_paths[path] : m_answer;

        QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n";
        if (!answer.contentType.isEmpty()) reply += "Content-Type: " + answer.contentType + "\r\n";
        if (answer.contentLength)
            reply += "Content-Length: " + QByteArray::number(*answer.contentLength) + "\r\n";
        for (const auto& [name, value] : answer.headers) reply += name + ": " + value + "\r\n";
        reply += "Connection: close\r\n\r\n";
        socket->write(reply);
        socket->write(answer.body);
        if (answer.trickleMs > 0) {
            auto* drip = new QTimer(socket);
            QObject::connect(drip, &QTimer::timeout, socket, [socket] { socket->write("Z"); });
            drip->start(answer.trickleMs);
            return;
        }
        if (answer.stream > 0) {
            auto left = std::make_shared<qint64>(answer.stream);
            const bool hold = answer.hold;
            auto feed = [socket, left, hold] {
                static const QByteArray piece(256 * 1024, 'Z');
                while (*left > 0 && socket->bytesToWrite() < 1024 * 1024) {
                    const qint64 n = std::min<qint64>(piece.size(), *left);
                    socket->write(piece.constData(), n);
                    *left -= n;
                }
                if (*left == 0 && !hold && socket->bytesToWrite() == 0)
                    socket->disconnectFromHost();
            };
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, feed);
            feed();
            return;
        }
        if (!answer.hold) socket->disconnectFromHost();
    }

    QTcpServer* m_server = nullptr;
    Answer m_answer;
    QHash<QString, Answer> m_paths;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<QTcpSocket*> m_answered;
    QList<QByteArray> m_heads;
};

#include "platform/installer_launcher.h"
#include "platform/installer_signature.h"
#include "utils/app_exception.h"

// A signature check with a fixed verdict, counting its calls.
class FixedVerifier : public InstallerSignatureVerifier {
public:
    explicit FixedVerifier(bool valid) : m_valid(valid) {}
    QCoro::Task<SignatureCheck> verify(QString path, QString publisher) override {
        paths.append(path);
        publishers.append(publisher);
        SignatureCheck check;
        check.valid = m_valid;
        if (!m_valid) check.problem = QStringLiteral("assinatura digital ausente ou inválida");
        co_return check;
    }
    QStringList paths;
    QStringList publishers;

private:
    bool m_valid;
};

// Records what would have been started.
class RecordingLauncher : public InstallerLauncher {
public:
    qint64 start(const QString& program, const QStringList& arguments) override {
        if (fail) throw AppException(QStringLiteral("não foi possível iniciar"));
        programs.append(program);
        this->arguments.append(arguments);
        return 4242;
    }
    bool fail = false;
    QStringList programs;
    QList<QStringList> arguments;
};
