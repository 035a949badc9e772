/*
 * Keeps a record for each picture URL in three sets: decoded images, URLs being fetched and URLs
 * that failed. request starts a fetch only for a URL in none of them and marks it loading. When
 * the fetch ends, the URL moves to the images or to the failed set, and finished is emitted. clear
 * empties all three sets and bumps the generation, so a fetch started before it ends without
 * touching the new state or emitting anything.
 */
#include "services/product_image_cache.h"

#include <QDebug>
#include <QPointer>

#include "services/network_image.h"

namespace {
// Pictures above this size are not product pictures; the backend stores a compressed copy.
constexpr qint64 kMaxPictureBytes = 10 * 1024 * 1024;
}  // namespace

ProductImageCache::ProductImageCache(QObject* parent) : QObject(parent) {}

ProductImageCache& ProductImageCache::instance() {
    // Built on first call with no parent and never deleted here, so every caller shares the one
    // object for the rest of the run.
    static ProductImageCache* cache = new ProductImageCache;
    return *cache;
}

// Checked in this order, and a URL in none of the three sets is Unknown, the only state request
// acts on.
ProductImageCache::State ProductImageCache::state(const QString& url) const {
    if (m_images.contains(url)) return State::Ready;
    if (m_loading.contains(url)) return State::Loading;
    if (m_failed.contains(url)) return State::Failed;
    return State::Unknown;
}

std::optional<QImage> ProductImageCache::image(const QString& url) const {
    const auto it = m_images.constFind(url);
    if (it == m_images.constEnd()) return std::nullopt;
    return *it;
}

void ProductImageCache::clear() {
    m_images.clear();
    m_loading.clear();
    m_failed.clear();
    ++m_generation;
}

void ProductImageCache::request(const QString& url) {
    // Loading, Ready and Failed all stop here, so a failed picture is not asked for again until
    // clear() empties the sets.
    if (state(url) != State::Unknown) return;
    m_loading.insert(url);
    ++m_started;
    auto run = [](QPointer<ProductImageCache> self, QString url,
                  quint64 generation) -> QCoro::Task<> {
        const std::optional<QImage> image = co_await NetworkImage::load(url, kMaxPictureBytes);
        // The QPointer is null if the cache was destroyed during the await. A generation mismatch
        // means clear() ran meanwhile: a fetch started at generation 3 finds 4 and drops its
        // result without emitting.
        if (!self || self->m_generation != generation) co_return;
        self->m_loading.remove(url);
        if (image) {
            self->m_images.insert(url, *image);
        } else {
            self->m_failed.insert(url);
            qDebug().noquote() << "⚠️ Erro ao carregar imagem:" << url;
        }
        emit self->finished(url, image.has_value());
    };
    // The generation is captured now, at the start, which is what lets a later clear() mark this
    // fetch as stale.
    auto running = run(QPointer<ProductImageCache>(this), url, m_generation);
    Q_UNUSED(running);
}
