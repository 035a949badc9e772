#pragma once

#include <qcoro/qcorotask.h>
#include <QImage>
#include <QString>
#include <optional>

// Pictures named by a full address in a backend reply (company logos).
class NetworkImage {
public:
    // Whether `address` may be fetched: an absolute http or https URL with a
    // host. Anything else (a file, a resource, data) is never read.
    static bool isFetchable(const QString& address);

    // The picture at `address`, or none when it may not be fetched, cannot be
    // reached, answers with another status than 2xx, is larger than
    // `maxBytes` or is not a picture. Never throws; sends no credentials.
    static QCoro::Task<std::optional<QImage>> load(QString address,
                                                   qint64 maxBytes = 5 * 1024 * 1024);
};
