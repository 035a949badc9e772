#include "platform/installer_signature.h"

InstallerSignatureVerifier::~InstallerSignatureVerifier() = default;

SignatureCheck InstallerSignatureVerifier::judgeSigner(const QStringList& commonNames,
                                                       const QString& publisher) {
    SignatureCheck check;
    // A second common name could let a certificate made out to someone else
    // pass for the vendor's on whichever platform reads that name first.
    if (!publisher.isEmpty() && commonNames.size() == 1 && commonNames.first() == publisher) {
        check.valid = true;
        return check;
    }
    check.problem = QStringLiteral("assinado por outro editor (%1)")
                        .arg(commonNames.isEmpty() ? QStringLiteral("desconhecido")
                                                   : commonNames.join(QStringLiteral(", ")));
    return check;
}
