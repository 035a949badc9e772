#include "platform/installer_signature_osslsigncode.h"

#include <qcoro/qcoroprocess.h>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "platform/authenticode_certificate.h"

namespace {

// Lines of osslsigncode's report that tell of a signature that does not
// hold: a digest that differs from the file's, a signature or chain that
// fails. Text from the file can add such a line but never take one away,
// so a match only ever refuses.
bool reportsAFailure(const QByteArray& report) {
    static const char* const kFailures[] = {"MISMATCH", "verification: failed", "\nFailed"};
    const QByteArray lines = '\n' + report;
    for (const char* failure : kFailures)
        if (lines.contains(failure)) return true;
    return false;
}

}  // namespace

OsslsigncodeVerifier::OsslsigncodeVerifier(QString caFile, std::chrono::milliseconds timeout)
    : m_caFile(std::move(caFile)), m_timeout(timeout) {}

QCoro::Task<SignatureCheck> OsslsigncodeVerifier::verify(QString path, QString publisher) {
    SignatureCheck check;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("osslsigncode"));
    if (program.isEmpty()) {
        check.problem = QStringLiteral("verificador de assinaturas (osslsigncode) não instalado");
        co_return check;
    }
    // The primary signature only: it is the one whose signer is named
    // below. Left to itself the tool succeeds when any signature in the file
    // holds, a nested one included.
    QStringList arguments{QStringLiteral("verify"), QStringLiteral("-index"), QStringLiteral("0")};
    if (!m_caFile.isEmpty()) arguments << QStringLiteral("-CAfile") << m_caFile;
    arguments << QStringLiteral("-in") << path;

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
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
    // The report is read for failures only, never for names, and it is kept
    // nowhere. A failed signature fails the file, whatever the exit code.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 ||
        reportsAFailure(process.readAll())) {
        check.problem = QStringLiteral("assinatura digital ausente ou inválida");
        co_return check;
    }
    // The name comes from the signer's certificate itself: the tool's report
    // writes bytes outside ASCII as "\xHH" and leaves a backslash as it is,
    // so a name that holds that very text would read as another.
    const AuthenticodeSigner signer = readAuthenticodeSigner(path);
    if (!signer.problem.isEmpty()) {
        check.problem = QStringLiteral("assinante não identificado: %1").arg(signer.problem);
        co_return check;
    }
    co_return judgeSigner(signer.commonNames, publisher);
}

#ifndef Q_OS_WIN
std::unique_ptr<InstallerSignatureVerifier> InstallerSignatureVerifier::createDefault() {
    return std::make_unique<OsslsigncodeVerifier>();
}
#endif
