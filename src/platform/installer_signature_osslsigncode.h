#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <chrono>
#include <optional>

#include "platform/installer_signature.h"

// Outside Windows the check runs `osslsigncode verify`, which validates the
// signature, the file digest and the certificate chain against a CA bundle
// (the system's by default).
class OsslsigncodeVerifier : public InstallerSignatureVerifier {
public:
    // `caFile` empty: the bundle osslsigncode was built with.
    explicit OsslsigncodeVerifier(QString caFile = {},
                                  std::chrono::milliseconds timeout = std::chrono::seconds(60));

    QCoro::Task<SignatureCheck> verify(QString path, QString publisher) override;

    // The signer's subject of the primary signature in osslsigncode's report
    // ("/O=Vendor/CN=Vendor"), split into its attributes, escapes undone; none
    // when the report names no signer.
    static std::optional<QList<QPair<QString, QString>>> signerSubject(const QString& report);

private:
    QString m_caFile;
    std::chrono::milliseconds m_timeout;
};
