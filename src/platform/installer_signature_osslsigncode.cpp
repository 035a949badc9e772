#include "platform/installer_signature_osslsigncode.h"

#include <qcoro/qcoroprocess.h>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace {

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// "/O=Evil\/CN=Vendor" is one attribute O with the value "Evil/CN=Vendor":
// only an unescaped slash starts a new attribute. The report writes each
// byte outside printable ASCII as "\xHH" (a tab, each byte of an accented
// letter in UTF-8): those are read back as the bytes they stand for.
QList<QPair<QString, QString>> splitSubject(QStringView subject) {
    QList<QPair<QString, QString>> attributes;
    QByteArray current;
    bool started = false;
    auto flush = [&] {
        if (!started) return;
        const QString text = QString::fromUtf8(current);
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        if (eq > 0)
            attributes.append({text.left(eq), text.mid(eq + 1)});
        else
            attributes.append({text, QString()});
        current.clear();
    };
    for (qsizetype i = 0; i < subject.size(); ++i) {
        const QChar c = subject[i];
        if (c == QLatin1Char('\\') && i + 3 < subject.size() &&
            subject[i + 1] == QLatin1Char('x') && hexDigit(subject[i + 2]) >= 0 &&
            hexDigit(subject[i + 3]) >= 0) {
            current.append(char(hexDigit(subject[i + 2]) * 16 + hexDigit(subject[i + 3])));
            i += 3;
        } else if (c == QLatin1Char('\\') && i + 1 < subject.size()) {
            current.append(subject.sliced(++i, 1).toUtf8());
        } else if (c == QLatin1Char('/')) {
            flush();
            started = true;
        } else {
            current.append(subject.sliced(i, 1).toUtf8());
        }
    }
    flush();
    return attributes;
}

}  // namespace

OsslsigncodeVerifier::OsslsigncodeVerifier(QString caFile, std::chrono::milliseconds timeout)
    : m_caFile(std::move(caFile)), m_timeout(timeout) {}

std::optional<QList<QPair<QString, QString>>> OsslsigncodeVerifier::signerSubject(
    const QString& report) {
    // The first "Subject:" after "Signer's certificate:" is signer #0 of the
    // primary signature; later ones belong to the chain or nested signatures.
    const qsizetype section = report.indexOf(QLatin1String("Signer's certificate:"));
    if (section < 0) return std::nullopt;
    const qsizetype at = report.indexOf(QLatin1String("Subject:"), section);
    if (at < 0) return std::nullopt;
    qsizetype end = report.indexOf(QLatin1Char('\n'), at);
    if (end < 0) end = report.size();
    // The report writes "Subject: " and the name as it stands: only that one
    // space goes, so that a name that ends (or starts) with a blank keeps it
    // and cannot pass for the publisher's.
    QStringView line = QStringView(report).sliced(at + 8, end - at - 8);
    if (line.startsWith(QLatin1Char(' '))) line = line.sliced(1);
    if (!line.startsWith(QLatin1Char('/'))) return std::nullopt;
    return splitSubject(line);
}

QCoro::Task<SignatureCheck> OsslsigncodeVerifier::verify(QString path, QString publisher) {
    SignatureCheck check;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("osslsigncode"));
    if (program.isEmpty()) {
        check.problem = QStringLiteral("verificador de assinaturas (osslsigncode) não instalado");
        co_return check;
    }
    QStringList arguments{QStringLiteral("verify")};
    if (!m_caFile.isEmpty()) arguments << QStringLiteral("-CAfile") << m_caFile;
    arguments << QStringLiteral("-in") << path;

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Its report is parsed: keep it in the C locale.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    auto running = qCoro(process);
    if (!co_await running.start(program, arguments)) {
        check.problem = QStringLiteral("não foi possível executar o osslsigncode");
        co_return check;
    }
    if (!co_await running.waitForFinished(m_timeout)) {
        process.kill();
        process.waitForFinished(1000);
        check.problem = QStringLiteral("a verificação da assinatura não terminou a tempo");
        co_return check;
    }
    const QString report = QString::fromUtf8(process.readAll());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        check.problem = QStringLiteral("assinatura digital ausente ou inválida");
        co_return check;
    }
    const auto subject = signerSubject(report);
    if (!subject) {
        check.problem = QStringLiteral("assinante não identificado");
        co_return check;
    }
    QStringList names;
    for (const auto& [key, value] : *subject)
        if (key == QLatin1String("CN")) names.append(value);
    co_return judgeSigner(names, publisher);
}

#ifndef Q_OS_WIN
std::unique_ptr<InstallerSignatureVerifier> InstallerSignatureVerifier::createDefault() {
    return std::make_unique<OsslsigncodeVerifier>();
}
#endif
