#pragma once

#include <QString>
#include <QStringList>

// The signer of a Windows program's Authenticode signature, read from the
// file itself: the PE certificate table, its PKCS#7 SignedData, and the
// certificate that its one SignerInfo names by issuer and serial number.
// A signature with a second signer, or with a nested signature beside the
// first, is refused: its name could belong to a signature other than the
// one a trust check found valid.
// Nothing here says whether the signature is valid: that is the trust
// check's affair; this only tells who the signer's certificate says it is.
struct AuthenticodeSigner {
    // Every common name of the certificate's subject, in order, each read
    // whole as UTF-8 whatever its ASN.1 string type; a value that is no text
    // stands as nonTextName(). Other attributes, and whether a name shares
    // its RDN with them, play no part.
    QStringList commonNames;
    // Why no certificate could be read, in Portuguese; empty when read.
    QString problem;

    static QString nonTextName();
};

AuthenticodeSigner readAuthenticodeSigner(const QString& path);
