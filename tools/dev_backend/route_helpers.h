#pragma once

#include <QDate>
#include <optional>

#include <QString>

#include "backend.h"
#include "route_table.h"

namespace devbackend {

// The signed-in caller's user record (the session was checked before the handler).
User& caller(Backend& backend, const ApiRequest& request);

// Refuses with 403 unless the caller's role holds `key` of the role table.
void requirePermission(Backend& backend, const ApiRequest& request, const QString& key);

bool looksLikeEmail(const QString& text);

// Lower case without accents, so that "Água" sorts among the a's.
QString sortKey(const QString& text);

// Paging arguments of list endpoints: absent gives the default, anything but a
// whole number in range is refused with 400.
qint64 queryInteger(const ApiRequest& request, const QString& key, qint64 fallback, qint64 min,
                    qint64 max);
// "true"/"1" and "false"/"0"; absent gives the default.
bool queryFlag(const ApiRequest& request, const QString& key, bool fallback);
// A "yyyy-MM-dd" filter: absent or empty gives none, anything else is refused with 400.
std::optional<QDate> queryDate(const ApiRequest& request, const QString& key);

}  // namespace devbackend
