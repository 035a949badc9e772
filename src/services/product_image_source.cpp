/*
 * Turns a stored photo path into a placeholder, a network URL or a bundled resource path. A path
 * that looks like a network path is completed against the site root and kept only if
 * NetworkImage::isFetchable accepts the URL. Any other path is cut to its last segment, checked
 * against a plain-name pattern and looked up under ":/images/". Every failed check returns the
 * default value, which is the placeholder.
 */
#include "services/product_image_source.h"

#include <QFile>
#include <QRegularExpression>

#include "services/network_image.h"

namespace {

// Removes every trailing slash, so "root//" becomes "root" and each join below puts exactly one
// slash between root and path.
QString withoutTrailingSlash(QString root) {
    while (root.endsWith(QLatin1Char('/'))) root.chop(1);
    return root;
}

}  // namespace

bool ProductImageSource::_isNetworkImage(const QString& path) {
    // A relative path holding "products/" anywhere, such as "img/products/a.png", also counts as a
    // network path.
    return path.startsWith(u"http://") || path.startsWith(u"https://") ||
           path.startsWith(QLatin1Char('/')) || path.contains(u"products/");
}

QString ProductImageSource::_buildFullImageUrl(const QString& path, const QString& siteRoot) {
    if (path.startsWith(u"http://") || path.startsWith(u"https://")) return path;
    const QString root = withoutTrailingSlash(siteRoot);
    // "/media/a.png" becomes root + "/media/a.png"; a relative "products/a.png" becomes root +
    // "/backend/uploads/products/a.png".
    if (path.startsWith(QLatin1Char('/'))) return root + path;
    return root + QStringLiteral("/backend/uploads/") + path;
}

ProductImageSource ProductImageSource::resolve(const std::optional<QString>& photoPath,
                                               const QString& siteRoot) {
    // A missing or empty path gives the default value: Kind Placeholder with an empty location.
    if (!photoPath || photoPath->isEmpty()) return {};
    const QString& path = *photoPath;
    if (_isNetworkImage(path)) {
        const QString url = _buildFullImageUrl(path, siteRoot);
        if (!NetworkImage::isFetchable(url)) return {};
        return {Kind::Network, url};
    }
    // Only the file name counts, and only a plain one: the picture must be
    // one the program carries, whatever folder the path names.
    const QString name = path.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
    // Allows only letters, digits, dot, underscore and hyphen; together with the leading-dot check
    // it refuses "..", hidden names and names with spaces.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9._-]+$"));
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || !plainName.match(name).hasMatch())
        return {};
    const QString resource = QStringLiteral(":/images/") + name;
    // The name must exist among the bundled resources; an unknown name draws the placeholder.
    if (!QFile::exists(resource)) return {};
    return {Kind::Asset, resource};
}
