// Windows only: the system's own trust check for signed executables.
#include <QtGlobal>
#ifdef Q_OS_WIN

#include <QDir>
#include <string>

#include "platform/installer_signature.h"

// clang-format off
#include <windows.h>
#include <wincrypt.h>
#include <wintrust.h>
#include <softpub.h>
// clang-format on

namespace {

// The common name of the certificate that made the primary signature.
QString signerCommonName(HANDLE state) {
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(state);
    CRYPT_PROVIDER_SGNR* signer =
        provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    CRYPT_PROVIDER_CERT* certificate = signer ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
    if (!certificate || !certificate->pCert) return {};
    wchar_t name[512] = {};
    const DWORD length =
        CertGetNameStringW(certificate->pCert, CERT_NAME_ATTR_TYPE, 0,
                           const_cast<char*>(szOID_COMMON_NAME), name, DWORD(std::size(name)));
    return length > 1 ? QString::fromWCharArray(name) : QString();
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
        const LONG status =
            WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
        SignatureCheck check;
        if (status != ERROR_SUCCESS) {
            check.problem = QStringLiteral("assinatura digital ausente ou inválida (0x%1)")
                                .arg(quint32(status), 8, 16, QLatin1Char('0'));
        } else {
            const QString name = signerCommonName(data.hWVTStateData);
            if (name != publisher)
                check.problem = QStringLiteral("assinado por outro editor (%1)")
                                    .arg(name.isEmpty() ? QStringLiteral("desconhecido") : name);
            else
                check.valid = true;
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
