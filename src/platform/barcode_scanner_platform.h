#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

// What the camera barcode scan needs of the platform: a camera permission
// service and a scanner component. The desktop has neither a camera scanner
// nor camera permissions; its stand-ins report that as the platforms do.

enum class CameraPermissionStatus {
    Granted,
    Denied,
    Restricted,
    Limited,
    PermanentlyDenied,
    Provisional
};

class CameraPermissionService {
public:
    virtual ~CameraPermissionService() = default;
    virtual QCoro::Task<CameraPermissionStatus> status() = 0;
    // Asks the user; none when the platform answers without a camera status.
    virtual QCoro::Task<std::optional<CameraPermissionStatus>> request() = 0;
};

struct BarcodeScanOptions {
    QList<QPair<QString, QString>> strings;  // texts of the scanner's own screen
    QStringList formats;                     // accepted formats, in order
    int camera = -1;                         // -1: the platform's default camera
    bool flashOnAtStart = false;
    bool autoFocus = true;
};

struct BarcodeScanResult {
    enum class Type { Barcode, Cancelled, Error };
    Type type = Type::Cancelled;
    QString content;
};

// A failure of the scanner component; `code` is empty when it carries none
// (e.g. no component on this platform).
class BarcodeScannerError : public std::exception {
public:
    BarcodeScannerError(QString code, QString message)
        : m_code(std::move(code)), m_message(std::move(message)) {}
    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return "BarcodeScannerError"; }

private:
    QString m_code;
    QString m_message;
};

class BarcodeScannerComponent {
public:
    virtual ~BarcodeScannerComponent() = default;
    virtual QCoro::Task<BarcodeScanResult> scan(BarcodeScanOptions options) = 0;
};

// The desktop's stand-ins: a permission service that grants (a desktop asks
// nobody for the camera) and a component that is missing.
class DesktopCameraPermissionService : public CameraPermissionService {
public:
    QCoro::Task<CameraPermissionStatus> status() override;
    QCoro::Task<std::optional<CameraPermissionStatus>> request() override;
};

class MissingBarcodeScannerComponent : public BarcodeScannerComponent {
public:
    QCoro::Task<BarcodeScanResult> scan(BarcodeScanOptions options) override;
};
