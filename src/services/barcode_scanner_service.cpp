/*
 * Runs one camera scan in two awaited steps: it settles the camera permission first, then calls
 * the scanner component with fixed options and sorts what comes back. answerOf separates the
 * scanner's own coded errors from other failures. attempt wraps both steps and turns any other
 * thrown failure into text, which becomes the "Erro inesperado" message after a warning is logged.
 * Both platform layers are held as shared pointers and copied before each wait, so a setPlatform
 * call made meanwhile does not change the call already running.
 */
#include "services/barcode_scanner_service.h"

#include <QDebug>
#include <variant>

#include "utils/app_exception.h"
#include "utils/outcome.h"

namespace {

const QString kPermissionDenied = QStringLiteral("Permissão de câmera negada");

// What the scanner answered: its result, or the error of its own it raised
// (told apart by code). Any other failure is thrown on.
using ScanAnswer = std::variant<BarcodeScanResult, BarcodeScannerError>;

// Only BarcodeScannerError is caught here, so that its code can be read by the caller; any other
// exception from scan passes through to the caller's attempt.
QCoro::Task<ScanAnswer> answerOf(std::shared_ptr<BarcodeScannerComponent> scanner,
                                 BarcodeScanOptions options) {
    std::optional<BarcodeScannerError> error;
    try {
        co_return ScanAnswer(co_await scanner->scan(std::move(options)));
    } catch (const BarcodeScannerError& e) {
        error = e;
    }
    // This is reached only through the catch, so error is always set here.
    co_return ScanAnswer(*error);
}

}  // namespace

BarcodeScannerService::BarcodeScannerService() {
    // Passing null for both layers installs the desktop permission service and the missing
    // scanner, so an instance never holds a null layer.
    setPlatform(nullptr, nullptr);
}

BarcodeScannerService& BarcodeScannerService::instance() {
    // A function-local static, built on the first call and shared for the rest of the run.
    static BarcodeScannerService service;
    return service;
}

void BarcodeScannerService::setPlatform(std::shared_ptr<CameraPermissionService> permissions,
                                        std::shared_ptr<BarcodeScannerComponent> scanner) {
    m_permissions =
        permissions ? std::move(permissions) : std::make_shared<DesktopCameraPermissionService>();
    m_scanner = scanner ? std::move(scanner) : std::make_shared<MissingBarcodeScannerComponent>();
}

BarcodeScanOptions BarcodeScannerService::scanOptions() {
    BarcodeScanOptions options;
    options.strings = {{QStringLiteral("cancel"), QStringLiteral("Cancelar")},
                       {QStringLiteral("flash_on"), QStringLiteral("Flash Ligado")},
                       {QStringLiteral("flash_off"), QStringLiteral("Flash Desligado")}};
    options.formats = {QStringLiteral("qr"),         QStringLiteral("ean13"),
                       QStringLiteral("ean8"),       QStringLiteral("code128"),
                       QStringLiteral("code39"),     QStringLiteral("code93"),
                       QStringLiteral("upce"),       QStringLiteral("aztec"),
                       QStringLiteral("dataMatrix"), QStringLiteral("pdf417")};
    options.camera = -1;
    options.flashOnAtStart = false;
    options.autoFocus = true;
    return options;
}

QCoro::Task<bool> BarcodeScannerService::_requestCameraPermission() {
    // Held for the whole wait: the service may be given another layer meanwhile.
    const std::shared_ptr<CameraPermissionService> permissions = m_permissions;
    // Permission is requested only when the status reads Denied; any other status that is not
    // Granted gives false without asking.
    const CameraPermissionStatus status = co_await permissions->status();
    if (status == CameraPermissionStatus::Granted) co_return true;
    // Only an undecided permission is asked for; any other refusal stands.
    if (status != CameraPermissionStatus::Denied) co_return false;
    const std::optional<CameraPermissionStatus> answer = co_await permissions->request();
    co_return answer == CameraPermissionStatus::Granted;
}

QCoro::Task<std::optional<QString>> BarcodeScannerService::scanBarcode() {
    // Copied before the first wait so that this scan still uses the same scanner object if
    // setPlatform runs while permission is being settled.
    const std::shared_ptr<BarcodeScannerComponent> scanner = m_scanner;
    QString failure;
    const Outcome<bool> allowed = co_await attempt(_requestCameraPermission());
    if (!allowed.ok()) {
        failure = allowed.error();
    } else if (!allowed.value()) {
        // A refusal throws directly and skips the warning log that the failure paths below reach.
        throw AppException(kPermissionDenied);
    } else {
        const Outcome<ScanAnswer> answer = co_await attempt(answerOf(scanner, scanOptions()));
        if (!answer.ok()) {
            failure = answer.error();
        } else if (const auto* result = std::get_if<BarcodeScanResult>(&answer.value())) {
            // Any result type other than Barcode gives no code; a barcode's content loses its
            // surrounding blanks.
            if (result->type != BarcodeScanResult::Type::Barcode) co_return std::nullopt;
            co_return result->content.trimmed();
        } else {
            const BarcodeScannerError& e = std::get<BarcodeScannerError>(answer.value());
            // Codes are matched exactly: PERMISSION_NOT_GRANTED reads as a refusal, UserCancel as
            // a cancellation, and any other non-empty code becomes "Erro no scanner".
            if (e.code() == u"PERMISSION_NOT_GRANTED") throw AppException(kPermissionDenied);
            if (e.code() == u"UserCancel") co_return std::nullopt;
            if (!e.code().isEmpty())
                throw AppException(QStringLiteral("Erro no scanner: ") + e.message());
            // A scanner error with an empty code is handled as an unexpected failure and logged
            // with its message.
            failure = e.message();
        }
    }
    // Three paths reach this point: a failed permission step, a failed scan, and a scanner error
    // without a code.
    qWarning().noquote() << "❌ [BARCODE_SCANNER] Falha no scanner:" << failure;
    throw AppException(QStringLiteral("Erro inesperado no scanner: ") + failure);
}
