#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>
#include <memory>

// What the trust check made of an installer.
struct SignatureCheck {
    bool valid = false;
    QString problem;  // why it was refused, in Portuguese; empty when valid
};

// Checks the Authenticode signature of a downloaded Windows installer: a
// signature that verifies up to a trusted root, made with a certificate whose
// common name is `publisher`. A signature by anyone else is refused too, so a
// valid signature bought by a stranger cannot pass for the vendor's.
class InstallerSignatureVerifier {
public:
    virtual ~InstallerSignatureVerifier();
    virtual QCoro::Task<SignatureCheck> verify(QString path, QString publisher) = 0;

    // The platform's check: WinVerifyTrust on Windows, osslsigncode elsewhere.
    static std::unique_ptr<InstallerSignatureVerifier> createDefault();

    // The one rule for the signer on every platform, once the signature and
    // its chain are valid: the signing certificate's subject holds exactly
    // one common name, and it is `publisher` (compared exactly).
    static SignatureCheck judgeSigner(const QStringList& commonNames, const QString& publisher);
};
