#pragma once

// Windows programs and Authenticode signatures for the signature check's
// tests: a program small enough to make in code, and signatures no signing
// tool writes.
#include <QByteArray>
#include <QScopeGuard>
#include <QtEndian>
#include <cstring>

#include <openssl/crypto.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

// The smallest Windows program osslsigncode will sign: DOS and PE headers,
// one section of `sectionBytes` (rounded up to the file alignment).
inline QByteArray minimalPe(int sectionBytes = 0x200) {
    const int raw = (sectionBytes + 0x1FF) / 0x200 * 0x200;
    QByteArray file(0x200 + raw, '\0');
    char* d = file.data();
    auto u16 = [&](int at, quint16 v) { qToLittleEndian(v, d + at); };
    auto u32 = [&](int at, quint32 v) { qToLittleEndian(v, d + at); };
    d[0] = 'M';
    d[1] = 'Z';
    u32(0x3C, 0x40);
    memcpy(d + 0x40, "PE\0\0", 4);
    const int coff = 0x44;
    u16(coff, 0x14C);        // i386
    u16(coff + 2, 1);        // one section
    u16(coff + 16, 0xE0);    // size of the optional header
    u16(coff + 18, 0x0102);  // executable, 32-bit
    const int opt = coff + 20;
    u16(opt, 0x10B);  // PE32
    u32(opt + 4, quint32(raw));
    u32(opt + 16, 0x1000);  // entry point
    u32(opt + 20, 0x1000);  // base of code
    u32(opt + 24, 0x1000);  // base of data
    u32(opt + 28, 0x400000);
    u32(opt + 32, 0x1000);  // section alignment
    u32(opt + 36, 0x200);   // file alignment
    u16(opt + 40, 4);       // OS version
    u16(opt + 48, 4);       // subsystem version
    u32(opt + 56, quint32(0x1000 + (raw + 0xFFF) / 0x1000 * 0x1000));
    u32(opt + 60, 0x200);  // size of headers
    u16(opt + 68, 3);      // console
    u32(opt + 72, 0x100000);
    u32(opt + 76, 0x1000);
    u32(opt + 80, 0x100000);
    u32(opt + 84, 0x1000);
    u32(opt + 92, 16);  // data directories
    const int section = opt + 0xE0;
    memcpy(d + section, ".text", 5);
    u32(section + 8, quint32(raw));
    u32(section + 12, 0x1000);
    u32(section + 16, quint32(raw));
    u32(section + 20, 0x200);
    u32(section + 36, 0x60000020);
    d[0x200] = char(0xC3);
    return file;
}

// PE32 as minimalPe() makes it: where the certificate table's directory entry is.
constexpr int kSecurityDirectory = 0x44 + 20 + 96 + 4 * 8;

// `signedFile` with its certificate table replaced by one entry holding
// `signature` (DER), as a signing tool would write it.
inline QByteArray withSignature(QByteArray signedFile, const QByteArray& signature) {
    const quint32 at = qFromLittleEndian<quint32>(signedFile.constData() + kSecurityDirectory);
    signedFile.truncate(at);
    QByteArray entry(8, '\0');
    qToLittleEndian<quint32>(quint32(8 + signature.size()), entry.data());
    qToLittleEndian<quint16>(0x0200, entry.data() + 4);  // revision 2.0
    qToLittleEndian<quint16>(0x0002, entry.data() + 6);  // PKCS#7 SignedData
    entry += signature;
    entry.append((8 - entry.size() % 8) % 8, '\0');
    signedFile += entry;
    qToLittleEndian<quint32>(quint32(entry.size()), signedFile.data() + kSecurityDirectory + 4);
    return signedFile;
}

// One SignedData with two signers: `first`'s, then the signer of `second`
// moved over with its certificate. Both must sign the same program, so that
// each signer's digest holds for the shared content. Empty on failure.
inline QByteArray joinSigners(const QByteArray& first, const QByteArray& second) {
    const auto parse = [](const QByteArray& der) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(der.constData());
        return d2i_PKCS7(nullptr, &bytes, long(der.size()));
    };
    PKCS7* target = parse(first);
    PKCS7* donor = parse(second);
    const auto freeBoth = qScopeGuard([&] {
        PKCS7_free(target);
        PKCS7_free(donor);
    });
    if (!target || !donor || !PKCS7_type_is_signed(target) || !PKCS7_type_is_signed(donor))
        return {};
    PKCS7_SIGNER_INFO* moved = sk_PKCS7_SIGNER_INFO_delete(donor->d.sign->signer_info, 0);
    if (!moved) return {};
    if (!sk_PKCS7_SIGNER_INFO_push(target->d.sign->signer_info, moved)) {
        PKCS7_SIGNER_INFO_free(moved);
        return {};
    }
    if (!PKCS7_add_certificate(target, sk_X509_value(donor->d.sign->cert, 0))) return {};
    unsigned char* der = nullptr;
    const int length = i2d_PKCS7(target, &der);
    if (length <= 0) return {};
    QByteArray joined(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    return joined;
}
