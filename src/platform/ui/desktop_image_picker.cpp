#include "platform/ui/desktop_image_picker.h"

#include <qcoro/qcorosignal.h>
#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

#include "utils/app_exception.h"

QString DesktopImagePicker::fileFilter() {
    return QStringLiteral("Images (*.jpg *.jpeg *.png *.bmp *.webp *.gif *.tif *.tiff *.apng)");
}

QCoro::Task<std::optional<QString>> DesktopImagePicker::pickImage(Source source, Limits limits) {
    Q_UNUSED(limits);
    if (source == Source::Camera)
        throw AppException(QStringLiteral("Nenhuma câmera disponível neste computador"));
    // A window-modal dialog awaited through its signal: no nested event loop.
    QPointer<QFileDialog> dialog = new QFileDialog(
        QApplication::activeWindow(), QString(),
        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), fileFilter());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    const int outcome = co_await qCoro(dialog.data(), &QFileDialog::finished);
    if (!dialog || outcome != QDialog::Accepted) co_return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    if (files.isEmpty()) co_return std::nullopt;
    co_return files.first();
}
