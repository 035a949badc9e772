#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <optional>

// The platform's image picker: one picture from a source, or none when the
// user chose nothing. Fails (throws) when the source does not exist here.
class ImagePicker {
public:
    enum class Source { Gallery, Camera };
    struct Limits {
        int maxWidth = 800;
        int maxHeight = 600;
        int quality = 85;
        bool preferRearCamera = true;
    };

    virtual ~ImagePicker() = default;
    // The path of the chosen picture.
    virtual QCoro::Task<std::optional<QString>> pickImage(Source source, Limits limits) = 0;
};
