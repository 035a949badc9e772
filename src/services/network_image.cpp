#include "services/network_image.h"

#include <QUrl>
#include <chrono>

#include "services/http_client.h"

bool NetworkImage::isFetchable(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) return false;
    const QString scheme = url.scheme().toLower();
    return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

QCoro::Task<std::optional<QImage>> NetworkImage::load(QString address, qint64 maxBytes) {
    if (!isFetchable(address)) co_return std::nullopt;
    try {
        const QUrl url(address, QUrl::StrictMode);
        const QByteArray method("GET");
        const HttpHeaders noHeaders;
        const std::chrono::milliseconds timeout = std::chrono::seconds(30);
        // A picture request carries nothing to protect, so it may follow a
        // redirect to another site (never down to plain http); its own limit
        // stops a large download as soon as it is passed.
        HttpLimits limits;
        limits.maxReplyBytes = maxBytes;
        limits.crossOriginRedirects = true;
        const HttpResult result =
            co_await HttpClient::send(method, url, noHeaders, QByteArray(), timeout, limits);
        if (result.kind != HttpResult::Kind::Replied || result.status < 200 ||
            result.status > 299 || result.body.size() > maxBytes)
            co_return std::nullopt;
        QImage image = QImage::fromData(result.body);
        if (image.isNull()) co_return std::nullopt;
        co_return image;
    } catch (...) {
        co_return std::nullopt;
    }
}
