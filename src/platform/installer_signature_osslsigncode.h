#pragma once

#include <QString>
#include <chrono>

#include "platform/installer_signature.h"

// Outside Windows the check runs `osslsigncode verify`, which validates the
// signature, the file digest and the certificate chain against a CA bundle
// (the system's by default); the signer's name is then read from the
// signing certificate in the file (readAuthenticodeSigner), not from the
// tool's report.
class OsslsigncodeVerifier : public InstallerSignatureVerifier {
public:
    // `caFile` empty: the bundle osslsigncode was built with.
    explicit OsslsigncodeVerifier(QString caFile = {},
                                  std::chrono::milliseconds timeout = std::chrono::seconds(60));

    QCoro::Task<SignatureCheck> verify(QString path, QString publisher) override;

private:
    QString m_caFile;
    std::chrono::milliseconds m_timeout;
};
