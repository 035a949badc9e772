#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <memory>
#include <optional>

#include "utils/ordered_json.h"

class ImagePicker;
class QWidget;

// Choosing a product picture and uploading it. No instances: one shared
// picker, created on first use, serves the whole run.
class ImageService {
public:
    ImageService() = delete;

    // The source sheet ("Galeria", "Câmera", "Cancelar"); the chosen file or none.
    static QCoro::Task<std::optional<QString>> showImagePickerDialog(QWidget* context);
    // Never fail: a failure is logged and gives none.
    static QCoro::Task<std::optional<QString>> pickImageFromGallery();
    static QCoro::Task<std::optional<QString>> captureImageFromCamera();
    // Offers the sources, then uploads the chosen picture: the reply's "data"
    // ("path", "compressed_size"), or none when nothing was chosen or the
    // backend did not confirm. A failed upload throws the backend client's failure.
    static QCoro::Task<std::optional<OrderedJson>> uploadProductImage(
        QWidget* context, std::optional<QString> oldImagePath,
        std::optional<qint64> productId = std::nullopt);
    static double getFileSizeInMB(const QString& filePath);

    // The shared picker (tests put one in place; null restores the desktop's).
    static ImagePicker& picker();
    static void setPicker(std::shared_ptr<ImagePicker> picker);
};
