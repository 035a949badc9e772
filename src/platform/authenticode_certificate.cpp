#include "platform/authenticode_certificate.h"

#include <QFile>
#include <QScopeGuard>
#include <QtEndian>
#include <type_traits>

#include <openssl/asn1.h>
#include <openssl/crypto.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/stack.h>
#include <openssl/x509.h>

#include "platform/library_entries.h"

namespace {

// A signature's table holds a few certificates and perhaps a nested
// signature and time stamps: tens of kilobytes. Far more is no signature
// worth reading.
constexpr qint64 kMaxCertificateTable = 4 * 1024 * 1024;
// WIN_CERTIFICATE: revision 2.0, PKCS#7 SignedData.
constexpr quint16 kCertificateRevision = 0x0200;
constexpr quint16 kPkcsSignedData = 0x0002;

// The entry points of libcrypto this file uses. Where the build loads the
// library on demand, the first check opens it: the login page, and a session
// that never updates, do not carry it.
struct CryptoApi {
    decltype(&d2i_PKCS7) readPkcs7 = nullptr;
    decltype(&PKCS7_free) freePkcs7 = nullptr;
    decltype(&OPENSSL_sk_num) stackSize = nullptr;
    decltype(&OPENSSL_sk_value) stackAt = nullptr;
    decltype(&X509_get_subject_name) subjectOf = nullptr;
    decltype(&X509_get_issuer_name) issuerOf = nullptr;
    decltype(&X509_get0_serialNumber) serialOf = nullptr;
    decltype(&X509_NAME_cmp) compareNames = nullptr;
    decltype(&ASN1_INTEGER_cmp) compareIntegers = nullptr;
    decltype(&X509_NAME_entry_count) entryCount = nullptr;
    decltype(&X509_NAME_get_entry) entryAt = nullptr;
    decltype(&X509_NAME_ENTRY_get_object) entryObject = nullptr;
    decltype(&X509_NAME_ENTRY_get_data) entryData = nullptr;
    decltype(&OBJ_obj2nid) nidOf = nullptr;
    decltype(&ASN1_STRING_to_UTF8) toUtf8 = nullptr;
    decltype(&CRYPTO_free) freeMemory = nullptr;
    decltype(&X509_ATTRIBUTE_get0_object) attributeObject = nullptr;
    decltype(&OBJ_obj2txt) objectText = nullptr;
    QString failure;
};

#ifdef QUORVEL_LIBCRYPTO_FILE
CryptoApi openCryptoApi() {
    CryptoApi api;
    LibraryEntries library(QStringLiteral(QUORVEL_LIBCRYPTO_FILE));
    if (!library.loaded()) {
        api.failure = library.failure;
        return api;
    }
    const auto bind = [&library](auto& entry, const char* name) { library.bind(entry, name); };
    bind(api.readPkcs7, "d2i_PKCS7");
    bind(api.freePkcs7, "PKCS7_free");
    bind(api.stackSize, "OPENSSL_sk_num");
    bind(api.stackAt, "OPENSSL_sk_value");
    bind(api.subjectOf, "X509_get_subject_name");
    bind(api.issuerOf, "X509_get_issuer_name");
    bind(api.serialOf, "X509_get0_serialNumber");
    bind(api.compareNames, "X509_NAME_cmp");
    bind(api.compareIntegers, "ASN1_INTEGER_cmp");
    bind(api.entryCount, "X509_NAME_entry_count");
    bind(api.entryAt, "X509_NAME_get_entry");
    bind(api.entryObject, "X509_NAME_ENTRY_get_object");
    bind(api.entryData, "X509_NAME_ENTRY_get_data");
    bind(api.nidOf, "OBJ_obj2nid");
    bind(api.toUtf8, "ASN1_STRING_to_UTF8");
    bind(api.freeMemory, "CRYPTO_free");
    bind(api.attributeObject, "X509_ATTRIBUTE_get0_object");
    bind(api.objectText, "OBJ_obj2txt");
    api.failure = library.failure;
    return api;
}
#else
CryptoApi openCryptoApi() {
    CryptoApi api;
    api.readPkcs7 = &d2i_PKCS7;
    api.freePkcs7 = &PKCS7_free;
    api.stackSize = &OPENSSL_sk_num;
    api.stackAt = &OPENSSL_sk_value;
    api.subjectOf = &X509_get_subject_name;
    api.issuerOf = &X509_get_issuer_name;
    api.serialOf = &X509_get0_serialNumber;
    api.compareNames = &X509_NAME_cmp;
    api.compareIntegers = &ASN1_INTEGER_cmp;
    api.entryCount = &X509_NAME_entry_count;
    api.entryAt = &X509_NAME_get_entry;
    api.entryObject = &X509_NAME_ENTRY_get_object;
    api.entryData = &X509_NAME_ENTRY_get_data;
    api.nidOf = &OBJ_obj2nid;
    api.toUtf8 = &ASN1_STRING_to_UTF8;
    api.freeMemory = &CRYPTO_free;
    api.attributeObject = &X509_ATTRIBUTE_get0_object;
    api.objectText = &OBJ_obj2txt;
    return api;
}
#endif

const CryptoApi& crypto() {
    static const CryptoApi api = openCryptoApi();
    return api;
}

// The stacks are reached through the library's own calls: the typed helpers
// of the headers are inline and would bind to it at link time.
template <typename Stack>
int sizeOf(const Stack* stack) {
    return stack ? crypto().stackSize(reinterpret_cast<const OPENSSL_STACK*>(stack)) : 0;
}
template <typename Item, typename Stack>
Item* itemOf(const Stack* stack, int index) {
    return static_cast<Item*>(
        crypto().stackAt(reinterpret_cast<const OPENSSL_STACK*>(stack), index));
}

// The signature's DER bytes: the only entry of the PE certificate table,
// which must be a PKCS#7 SignedData. A table with another entry beside it is
// refused rather than guessed at: the trust check and this reader could
// otherwise each take a different one.
QByteArray signatureBytes(const QString& path, QString& why) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("arquivo ilegível (%1)").arg(file.errorString());
        return {};
    }
    const qint64 size = file.size();
    const auto readAt = [&file, size](qint64 at, qint64 length) -> QByteArray {
        if (at < 0 || length < 0 || at > size || length > size - at || !file.seek(at)) return {};
        QByteArray bytes = file.read(length);
        return bytes.size() == length ? bytes : QByteArray();
    };
    const QByteArray dos = readAt(0, 0x40);
    if (dos.size() != 0x40 || !dos.startsWith("MZ")) {
        why = QStringLiteral("não é um programa do Windows");
        return {};
    }
    const qint64 pe = qFromLittleEndian<quint32>(dos.constData() + 0x3C);
    const QByteArray coff = readAt(pe, 24);
    if (coff.size() != 24 || !coff.startsWith(QByteArrayView("PE\0\0", 4))) {
        why = QStringLiteral("não é um programa do Windows");
        return {};
    }
    const qint64 optionalSize = qFromLittleEndian<quint16>(coff.constData() + 20);
    const QByteArray optional = readAt(pe + 24, optionalSize);
    if (optional.size() < 2) {
        why = QStringLiteral("cabeçalho do programa inválido");
        return {};
    }
    // The directories follow the fixed fields, which PE32+ makes longer.
    const quint16 magic = qFromLittleEndian<quint16>(optional.constData());
    const qsizetype countAt = magic == 0x20B ? 108 : magic == 0x10B ? 92 : -1;
    constexpr int kSecurityDirectory = 4;
    const qsizetype entryAt = countAt + 4 + kSecurityDirectory * 8;
    if (countAt < 0 || optional.size() < entryAt + 8 ||
        qFromLittleEndian<quint32>(optional.constData() + countAt) <= kSecurityDirectory) {
        why = QStringLiteral("cabeçalho do programa inválido");
        return {};
    }
    const qint64 tableAt = qFromLittleEndian<quint32>(optional.constData() + entryAt);
    const qint64 tableSize = qFromLittleEndian<quint32>(optional.constData() + entryAt + 4);
    if (tableAt == 0 || tableSize == 0) {
        why = QStringLiteral("arquivo sem assinatura");
        return {};
    }
    if (tableSize < 8 || tableSize > kMaxCertificateTable) {
        why = QStringLiteral("tabela de certificados inválida");
        return {};
    }
    const QByteArray table = readAt(tableAt, tableSize);
    if (table.size() != tableSize) {
        why = QStringLiteral("tabela de certificados inválida");
        return {};
    }
    const qint64 length = qFromLittleEndian<quint32>(table.constData());
    const quint16 revision = qFromLittleEndian<quint16>(table.constData() + 4);
    const quint16 type = qFromLittleEndian<quint16>(table.constData() + 6);
    if (length <= 8 || length > tableSize || revision != kCertificateRevision ||
        type != kPkcsSignedData) {
        why = QStringLiteral("tabela de certificados inválida");
        return {};
    }
    // Entries are padded to eight bytes; anything past the padding is another.
    const qint64 next = (length + 7) / 8 * 8;
    for (qint64 i = next; i < tableSize; ++i)
        if (table[i] != '\0') {
            why = QStringLiteral("mais de uma entrada na tabela de certificados");
            return {};
        }
    return table.mid(8, length - 8);
}

// Microsoft's nested signature (SPC_NESTED_SIGNATURE): a whole second
// SignedData carried as an attribute of the first signer.
constexpr char kNestedSignature[] = "1.3.6.1.4.1.311.2.4.1";

// Whether `attributes` hold a nested signature. Checked among the signed
// attributes too: no signer puts one there, and none is looked for there.
bool holdsNestedSignature(const STACK_OF(X509_ATTRIBUTE) * attributes) {
    const CryptoApi& api = crypto();
    for (int i = 0; i < sizeOf(attributes); ++i) {
        X509_ATTRIBUTE* attribute = itemOf<X509_ATTRIBUTE>(attributes, i);
        const ASN1_OBJECT* type = attribute ? api.attributeObject(attribute) : nullptr;
        char text[80] = {};
        // An attribute whose type cannot be written out is no known one:
        // taken for the worst.
        if (!type || api.objectText(text, sizeof text, type, 1) <= 0 ||
            qstrcmp(text, kNestedSignature) == 0)
            return true;
    }
    return false;
}

QStringList commonNamesOf(const X509* certificate) {
    const CryptoApi& api = crypto();
    QStringList names;
    const X509_NAME* subject = api.subjectOf(certificate);
    const int count = subject ? api.entryCount(subject) : 0;
    for (int i = 0; i < count; ++i) {
        const X509_NAME_ENTRY* entry = api.entryAt(subject, i);
        if (!entry || api.nidOf(api.entryObject(entry)) != NID_commonName) continue;
        // Read whole, with its length: a NUL or a blank at either end stays
        // part of the name and is judged with it.
        unsigned char* utf8 = nullptr;
        const int length = api.toUtf8(&utf8, api.entryData(entry));
        if (length < 0 || !utf8) {
            names.append(AuthenticodeSigner::nonTextName());
            continue;
        }
        names.append(QString::fromUtf8(reinterpret_cast<const char*>(utf8), length));
        api.freeMemory(utf8, __FILE__, __LINE__);
    }
    return names;
}

}  // namespace

QString AuthenticodeSigner::nonTextName() {
    return QStringLiteral("<não é texto>");
}

AuthenticodeSigner readAuthenticodeSigner(const QString& path) {
    AuthenticodeSigner signer;
    const auto refused = [&signer](const QString& why) {
        signer.problem = why;
        return signer;
    };
    QString why;
    const QByteArray der = signatureBytes(path, why);
    if (der.isEmpty()) {
        return refused(why);
    }
    const CryptoApi& api = crypto();
    if (!api.failure.isEmpty()) {
        return refused(
            QStringLiteral("biblioteca de certificados indisponível (%1)").arg(api.failure));
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.constData());
    PKCS7* signature = api.readPkcs7(nullptr, &bytes, long(der.size()));
    if (!signature) {
        return refused(QStringLiteral("assinatura ilegível"));
    }
    const auto freeSignature = qScopeGuard([&api, signature] { api.freePkcs7(signature); });
    if (api.nidOf(signature->type) != NID_pkcs7_signed || !signature->d.sign) {
        return refused(QStringLiteral("assinatura ilegível"));
    }
    // An Authenticode signature has exactly one signer; its certificate is
    // the one of the set that bears the issuer and serial number it names.
    const PKCS7_SIGNED* data = signature->d.sign;
    if (sizeOf(data->signer_info) != 1) {
        return refused(QStringLiteral("assinatura com mais de um assinante"));
    }
    const auto* info = itemOf<PKCS7_SIGNER_INFO>(data->signer_info, 0);
    if (!info || !info->issuer_and_serial) {
        return refused(QStringLiteral("assinatura ilegível"));
    }
    // A nested signature is a second signer by another road: a checker that
    // accepts the file when either signature holds would vouch for a name
    // other than the one read here. It is refused, never weighed.
    if (holdsNestedSignature(info->unauth_attr) || holdsNestedSignature(info->auth_attr)) {
        return refused(QStringLiteral("assinatura com outra assinatura aninhada"));
    }
    const X509* found = nullptr;
    int matches = 0;
    for (int i = 0; i < sizeOf(data->cert); ++i) {
        const X509* candidate = itemOf<X509>(data->cert, i);
        if (!candidate ||
            api.compareNames(api.issuerOf(candidate), info->issuer_and_serial->issuer) != 0 ||
            api.compareIntegers(api.serialOf(candidate), info->issuer_and_serial->serial) != 0)
            continue;
        found = candidate;
        ++matches;
    }
    // Two certificates that both fit the signer could each be read as it.
    if (matches != 1) {
        return refused(matches ? QStringLiteral("certificado do assinante ambíguo")
                               : QStringLiteral("certificado do assinante ausente"));
    }
    signer.commonNames = commonNamesOf(found);
    return signer;
}
