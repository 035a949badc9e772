#pragma once

#include <QString>
#include <chrono>

#include "platform/installer_signature.h"

// Outside Windows the check runs `osslsigncode verify` on the file's
// primary signature alone, which validates that signature, the file digest
// and the certificate chain against a CA bundle (the system's by default);
// a failure it reports fails the file even if the tool exits 0. The
// signer's name is then read from that same signature's certificate in the
// file (readAuthenticodeSigner), not from the tool's report, and a file
// with a nested signature or a second signer is refused.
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
