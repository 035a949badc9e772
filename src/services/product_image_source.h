#pragma once

#include <QString>
#include <optional>

// Where a product's stored picture path leads. Network paths (a full http or
// https URL, a path from the site root, or any path holding "products/") are
// fetched from the vendor's site; every other path names one of the program's
// own pictures, looked up by its file name among the bundled resources and
// never opened as a local file.
struct ProductImageSource {
    enum class Kind { Placeholder, Network, Asset };
    Kind kind = Kind::Placeholder;
    QString location;  // the URL, or the resource path (":/images/<name>")

    bool operator==(const ProductImageSource&) const = default;

    // `siteRoot`: the vendor site root (a trailing slash is ignored). A URL
    // that does not come out as an http or https address with a host draws
    // the placeholder.
    static ProductImageSource resolve(const std::optional<QString>& photoPath,
                                      const QString& siteRoot);

    // The path is a network picture.
    static bool _isNetworkImage(const QString& path);
    // The URL of a network path, before the http(s) check.
    static QString _buildFullImageUrl(const QString& path, const QString& siteRoot);
};
