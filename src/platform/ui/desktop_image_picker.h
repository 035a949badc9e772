#pragma once

#include "platform/image_picker.h"

class QString;
class QWidget;

// The desktop's picker: the gallery is an open-file dialog over pictures that
// hands the chosen file over unchanged (no scaling, no recompression); there
// is no camera.
class DesktopImagePicker : public ImagePicker {
public:
    // The dialog's single filter.
    static QString fileFilter();
    // Where the dialog opens: the desktop's pictures folder when it exists,
    // else the home folder.
    static QString startFolder(const QString& pictures, const QString& home);

    QCoro::Task<std::optional<QString>> pickImage(Source source, Limits limits) override;
};
