#include "platform/ui/desktop_image_picker.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include "utils/app_exception.h"
#include "utils/completer.h"

QString DesktopImagePicker::fileFilter() {
    return QStringLiteral("Imagens (*.jpg *.jpeg *.png *.bmp *.webp *.gif *.tif *.tiff *.apng)");
}

QString DesktopImagePicker::startFolder(const QString& pictures, const QString& home) {
    // Without the desktop's own list of folders Qt names an English
    // "Pictures" that often does not exist; the dialog would open on a
    // folder the shop never made.
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return pictures;
    return home;
}

QCoro::Task<std::optional<QString>> DesktopImagePicker::pickImage(Source source, Limits limits) {
    Q_UNUSED(limits);
    if (source == Source::Camera)
        throw AppException(QStringLiteral("Nenhuma câmera disponível neste computador"));
    // A window-modal dialog awaited without a nested event loop. The answer is
    // taken while the dialog still exists and handed over through a completer
    // that outlives it: the dialog deletes itself on close, and a wait tied to
    // the dialog (a signal awaited on it) would resume on a deleted object and
    // so never. Its parent window closing first still ends the wait.
    auto* dialog = new QFileDialog(
        QApplication::activeWindow(), QString(),
        startFolder(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                    QDir::homePath()),
        fileFilter());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setWindowModality(Qt::WindowModal);
    Completer<std::optional<QString>> chosen;
    QObject::connect(dialog, &QFileDialog::finished, [dialog, chosen](int outcome) mutable {
        const QStringList files = dialog->selectedFiles();
        if (outcome == QDialog::Accepted && !files.isEmpty())
            chosen.complete(files.first());
        else
            chosen.complete(std::nullopt);
    });
    QObject::connect(dialog, &QObject::destroyed,
                     [chosen]() mutable { chosen.complete(std::nullopt); });
    dialog->open();
    co_return co_await chosen.future();
}
