// Windows only: the system's own trust check for signed executables.
#include <QtGlobal>
#ifdef Q_OS_WIN

#include <QDir>
#include <QStringList>
#include <cstring>
#include <string>

#include "platform/installer_signature.h"

// clang-format off
#include <windows.h>
#include <wincrypt.h>
#include <wintrust.h>
#include <softpub.h>
// clang-format on

namespace {

// Every common name in the subject of the certificate that made the primary
// signature, in order: the shared rule judges them, not the first one alone.
QStringList signerCommonNames(HANDLE state) {
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(state);
    CRYPT_PROVIDER_SGNR* signer =
        provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    CRYPT_PROVIDER_CERT* certificate = signer ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
    if (!certificate || !certificate->pCert || !certificate->pCert->pCertInfo) return {};
    const CERT_NAME_BLOB& subject = certificate->pCert->pCertInfo->Subject;
    // Decoded as Unicode, each value comes back whole with its length: a
    // blank at either end or a NUL inside stays part of the name and is
    // judged with it (a conversion to a C string would stop at the NUL).
    CERT_NAME_INFO* name = nullptr;
    DWORD size = 0;
    if (!CryptDecodeObjectEx(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, X509_UNICODE_NAME,
                             subject.pbData, subject.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr,
                             &name, &size) ||
        !name)
        return {};
    QStringList names;
    for (DWORD r = 0; r < name->cRDN; ++r) {
        const CERT_RDN& rdn = name->rgRDN[r];
        for (DWORD a = 0; a < rdn.cRDNAttr; ++a) {
            const CERT_RDN_ATTR& attribute = rdn.rgRDNAttr[a];
            if (!attribute.pszObjId || std::strcmp(attribute.pszObjId, szOID_COMMON_NAME) != 0)
                continue;
            // A name that is no text (raw or encoded bytes) can be no one's.
            const bool text = attribute.dwValueType != CERT_RDN_ENCODED_BLOB &&
                              attribute.dwValueType != CERT_RDN_OCTET_STRING;
            if (!text || !attribute.Value.pbData) {
                names.append(QStringLiteral("<não é texto>"));
                continue;
            }
            names.append(
                QString::fromWCharArray(reinterpret_cast<const wchar_t*>(attribute.Value.pbData),
                                        qsizetype(attribute.Value.cbData / sizeof(wchar_t))));
        }
    }
    LocalFree(name);
    return names;
}

class WinTrustVerifier : public InstallerSignatureVerifier {
public:
    QCoro::Task<SignatureCheck> verify(QString path, QString publisher) override {
        const std::wstring file = QDir::toNativeSeparators(path).toStdWString();
        WINTRUST_FILE_INFO fileInfo{};
        fileInfo.cbStruct = sizeof(fileInfo);
        fileInfo.pcwszFilePath = file.c_str();

        WINTRUST_DATA data{};
        data.cbStruct = sizeof(data);
        data.dwUIChoice = WTD_UI_NONE;
        data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
        data.dwUnionChoice = WTD_CHOICE_FILE;
        data.pFile = &fileInfo;
        data.dwStateAction = WTD_STATEACTION_VERIFY;
        data.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT;

        GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
        const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
        SignatureCheck check;
        if (status != ERROR_SUCCESS) {
            check.problem = QStringLiteral("assinatura digital ausente ou inválida (0x%1)")
                                .arg(quint32(status), 8, 16, QLatin1Char('0'));
        } else {
            check = judgeSigner(signerCommonNames(data.hWVTStateData), publisher);
        }
        data.dwStateAction = WTD_STATEACTION_CLOSE;
        WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
        co_return check;
    }
};

}  // namespace

std::unique_ptr<InstallerSignatureVerifier> InstallerSignatureVerifier::createDefault() {
    return std::make_unique<WinTrustVerifier>();
}

#endif  // Q_OS_WIN
