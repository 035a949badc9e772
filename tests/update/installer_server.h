#pragma once

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <qcoro/qcorotask.h>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <optional>

// A download server for the updater's tests, speaking raw HTTP so that each
// test can shape the answer: any status and type, a Content-Length that is
// missing or larger than the body, or a body that stops half-way.
class InstallerServer : public QObject {
public:
    struct Answer {
        int status = 200;
        QByteArray contentType = "application/x-msdownload";
        std::optional<qint64> contentLength;  // none: no header, the body ends at close
        QByteArray body;
        bool hold = false;  // after the body, keep the connection open and silent
    };

    InstallerServer() {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this,
                                 [this, socket] { onRead(socket); });
            }
        });
    }

    void setAnswer(Answer answer) { m_answer = std::move(answer); }
    QString url(const QString& path = QStringLiteral("/Quorvel-Setup.exe")) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    int requestCount() const { return m_requests; }
    QByteArray lastRequestLine() const { return m_lastRequestLine; }

    // `size` bytes that start with `head` ("MZ" for a Windows program).
    static QByteArray body(qint64 size, const QByteArray& head = "MZ") {
        QByteArray bytes(size, '\x5A');
        bytes.replace(0, std::min<qint64>(head.size(), size), head.left(size));
        return bytes;
    }

private:
    void onRead(QTcpSocket* socket) {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n") || m_answered.contains(socket)) return;
        m_answered.append(socket);
        ++m_requests;
        m_lastRequestLine = buffer.left(buffer.indexOf("\r\n"));

        QByteArray head = "HTTP/1.1 " + QByteArray::number(m_answer.status) + " X\r\n";
        if (!m_answer.contentType.isEmpty())
            head += "Content-Type: " + m_answer.contentType + "\r\n";
        if (m_answer.contentLength)
            head += "Content-Length: " + QByteArray::number(*m_answer.contentLength) + "\r\n";
        head += "Connection: close\r\n\r\n";
        socket->write(head);
        socket->write(m_answer.body);
        if (!m_answer.hold) socket->disconnectFromHost();
    }

    QTcpServer m_server;
    Answer m_answer;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<QTcpSocket*> m_answered;
    int m_requests = 0;
    QByteArray m_lastRequestLine;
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
