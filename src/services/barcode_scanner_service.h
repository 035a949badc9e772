#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <memory>
#include <optional>

#include "platform/barcode_scanner_platform.h"

// Reads one barcode or QR code with the camera. One shared instance for the
// run; it keeps no state and reads no preference. A scan fails with an
// AppException carrying "Permissão de câmera negada", "Erro no scanner: ..."
// or "Erro inesperado no scanner: ..."; a cancelled scan gives none. On the
// desktop there is no camera scanner, so every scan fails.
//
// A USB barcode reader types like a keyboard and needs nothing of this.
class BarcodeScannerService {
public:
    static BarcodeScannerService& instance();

    // The options passed on every scan.
    static BarcodeScanOptions scanOptions();

    QCoro::Task<std::optional<QString>> scanBarcode();

    // Tests put other platform layers in place (null restores the desktop's).
    void setPlatform(std::shared_ptr<CameraPermissionService> permissions,
                     std::shared_ptr<BarcodeScannerComponent> scanner);

    QCoro::Task<bool> _requestCameraPermission();

private:
    BarcodeScannerService();
    std::shared_ptr<CameraPermissionService> m_permissions;
    std::shared_ptr<BarcodeScannerComponent> m_scanner;
};
