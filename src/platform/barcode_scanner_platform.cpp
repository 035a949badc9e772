#include "platform/barcode_scanner_platform.h"

QCoro::Task<CameraPermissionStatus> DesktopCameraPermissionService::status() {
    co_return CameraPermissionStatus::Granted;
}

QCoro::Task<std::optional<CameraPermissionStatus>> DesktopCameraPermissionService::request() {
    co_return CameraPermissionStatus::Granted;
}

QCoro::Task<BarcodeScanResult> MissingBarcodeScannerComponent::scan(BarcodeScanOptions options) {
    Q_UNUSED(options);
    throw BarcodeScannerError(
        QString(), QStringLiteral("Leitor de código por câmera indisponível neste computador"));
    // Never reached; the co_return is what makes this function a coroutine.
    co_return BarcodeScanResult{};
}
