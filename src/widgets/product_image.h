#pragma once

#include <QMetaObject>
#include <QWidget>
#include <optional>

#include "services/product_image_source.h"

class CircularProgressIndicator;

// A product's picture from its stored path: the placeholder (a light box with
// a grey box icon) without a path or when the picture cannot be had, a
// network picture (fetched once per run) or one of the program's own
// pictures; always drawn to cover its box, clipped to the corner radius.
class ProductImage : public QWidget {
    Q_OBJECT
public:
    ProductImage(std::optional<QString> photoPath, qreal width, qreal height,
                 std::optional<qreal> borderRadius = std::nullopt, QWidget* parent = nullptr);

    void setPhotoPath(std::optional<QString> photoPath);
    const std::optional<QString>& photoPath() const { return m_photoPath; }
    qreal borderRadius() const { return m_radius; }

    // What the path resolved to, and whether the placeholder is drawn now.
    const ProductImageSource& source() const { return m_source; }
    bool showsPlaceholder() const;
    bool isLoading() const;

    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void resolve();
    void updateSpinner();

    std::optional<QString> m_photoPath;
    qreal m_radius;
    ProductImageSource m_source;
    QImage m_asset;
    CircularProgressIndicator* m_spinner;
    QMetaObject::Connection m_loaded;
};

// A square ProductImage of `size`, corner radius 8: list rows and cards.
class ProductListImage : public ProductImage {
    Q_OBJECT
public:
    ProductListImage(std::optional<QString> photoPath, qreal size, QWidget* parent = nullptr)
        : ProductImage(std::move(photoPath), size, size, 8, parent) {}
};

// For views that paint their rows: the picture of a stored path once it is
// at hand, asking for it (ProductImageCache::finished tells when to repaint)
// when it is not; none while it loads or when the placeholder is due.
std::optional<QImage> productPictureFor(const QString& photoPath);

// Draws a picture to cover `box` (cropped, centred), clipped to `radius`.
void paintCoverImage(class QPainter& painter, const QRectF& box, const QImage& image, qreal radius);
