/*
 * Turns a product's stored photo path into a placeholder, a bundled asset or a network location,
 * and paints the result. ProductImage resolves again whenever its path changes, reads assets
 * straight from disk, asks the shared ProductImageCache for network pictures and repaints when the
 * cache's finished signal names its own location. Row-painting views get the same lookup and
 * drawing through productPictureFor and paintCoverImage.
 */
#include "widgets/product_image.h"
#include "widgets/theme/app_theme.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include "services/app_config.h"
#include "services/product_image_cache.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/circular_progress_indicator.h"

namespace {
constexpr int kIconSize = 24;
}  // namespace

void paintCoverImage(QPainter& painter, const QRectF& box, const QImage& image, qreal radius) {
    if (image.isNull() || box.isEmpty()) return;
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    painter.save();
    painter.setClipPath(clip);
    // Scales until both sides reach the box, so one side overflows and the clip crops it: a
    // 200x100 image in a 50x50 box becomes 100x50, placed at x = -25, losing 25 px on each side.
    const QSizeF scaled = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(box.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

std::optional<QImage> productPictureFor(const QString& photoPath) {
    if (photoPath.isEmpty()) return std::nullopt;
    const ProductImageSource source = ProductImageSource::resolve(photoPath, AppConfig::siteRoot());
    switch (source.kind) {
        case ProductImageSource::Kind::Placeholder:
            return std::nullopt;
        case ProductImageSource::Kind::Asset: {
            // Shared by all calls for the whole run; a path that fails to load is kept as a null
            // image, so later calls answer none without reading the file again.
            static QHash<QString, QImage> assets;
            auto it = assets.find(source.location);
            if (it == assets.end()) it = assets.insert(source.location, QImage(source.location));
            if (it->isNull()) return std::nullopt;
            return *it;
        }
        case ProductImageSource::Kind::Network: {
            ProductImageCache& cache = ProductImageCache::instance();
            // Requested before it is read, so the first call for a location also asks for it; the
            // caller repaints when ProductImageCache::finished names that location.
            cache.request(source.location);
            return cache.image(source.location);
        }
    }
    return std::nullopt;
}

ProductImage::ProductImage(std::optional<QString> photoPath, qreal width, qreal height,
                           std::optional<qreal> borderRadius, QWidget* parent)
    : QWidget(parent),
      m_photoPath(std::move(photoPath)),
      m_radius(borderRadius.value_or(8)),
      m_spinner(new CircularProgressIndicator(20, 2, QColor(), this)) {
    setObjectName(QStringLiteral("productImage"));
    setFixedSize(qRound(width), qRound(height));
    m_spinner->move((this->width() - 20) / 2, (this->height() - 20) / 2);
    m_spinner->hide();
    // Every ProductImage hears every finished signal; the lambda compares against the current
    // source, so results for a path already replaced by setPhotoPath are ignored.
    m_loaded = connect(
        &ProductImageCache::instance(), &ProductImageCache::finished, this,
        [this](const QString& url) {
            if (m_source.kind == ProductImageSource::Kind::Network && url == m_source.location) {
                updateSpinner();
                update();
            }
        });
    resolve();
}

void ProductImage::setPhotoPath(std::optional<QString> photoPath) {
    if (photoPath == m_photoPath) return;
    m_photoPath = std::move(photoPath);
    resolve();
}

void ProductImage::resolve() {
    m_source = ProductImageSource::resolve(m_photoPath, AppConfig::siteRoot());
    // The old asset is dropped on each resolve; an asset is read synchronously here and stays null
    // if the file cannot be read, which showsPlaceholder then reports.
    m_asset = QImage();
    if (m_source.kind == ProductImageSource::Kind::Asset) m_asset = QImage(m_source.location);
    if (m_source.kind == ProductImageSource::Kind::Network)
        ProductImageCache::instance().request(m_source.location);
    updateSpinner();
    update();
}

bool ProductImage::isLoading() const {
    return m_source.kind == ProductImageSource::Kind::Network &&
           ProductImageCache::instance().state(m_source.location) ==
               ProductImageCache::State::Loading;
}

bool ProductImage::showsPlaceholder() const {
    switch (m_source.kind) {
        case ProductImageSource::Kind::Placeholder:
            return true;
        case ProductImageSource::Kind::Asset:
            return m_asset.isNull();
        case ProductImageSource::Kind::Network:
            return ProductImageCache::instance().state(m_source.location) ==
                   ProductImageCache::State::Failed;
    }
    return true;
}

void ProductImage::updateSpinner() {
    m_spinner->setVisible(isLoading());
}

void ProductImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    QPainterPath shape;
    shape.addRoundedRect(box, m_radius, m_radius);
    if (isLoading()) {
        p.fillPath(shape, AppTheme::divider);
        return;
    }
    if (!showsPlaceholder()) {
        // If the cache holds no image in a state that is neither Loading nor Failed, value_or
        // gives a null image and drawing falls through to the placeholder below.
        const QImage image =
            m_source.kind == ProductImageSource::Kind::Asset
                ? m_asset
                : ProductImageCache::instance().image(m_source.location).value_or(QImage());
        if (!image.isNull()) {
            paintCoverImage(p, box, image, m_radius);
            return;
        }
    }
    p.fillPath(shape, AppTheme::divider);
    const QPixmap icon = AppIcons::pixmap(QStringLiteral("inventory_2"), AppTheme::textHint,
                                          kIconSize, devicePixelRatioF());
    // The icon is made at the device pixel ratio and drawn into a 24 logical-pixel square centred
    // in the box; icon.rect() as the source maps all of its pixels into that square.
    p.drawPixmap(QRectF(box.center() - QPointF(kIconSize / 2.0, kIconSize / 2.0),
                        QSizeF(kIconSize, kIconSize)),
                 icon, QRectF(icon.rect()));
}
