#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class OrderedJson;

// The backend's answer to the update check: one field per key of the reply's
// "data" object. Absent or null keys take their defaults; a key holding
// another kind of value makes the whole reply unreadable (JsonTypeError).
struct UpdateInfo {
    QString version;
    qint64 versionCode = 0;
    QString releaseDate;
    QString platform;
    QString downloadUrl;
    qint64 fileSize = 0;
    qint64 fileSizeMb = 0;
    bool isRequired = false;
    QStringList changelog;
    std::optional<QString> changelogHtml;
    std::optional<QString> releaseNotesUrl;
    bool hasUpdate = false;
    std::optional<QString> currentVersion;
    std::optional<QString> message;
    std::optional<QString> title;

    static UpdateInfo fromJson(const OrderedJson& data);
    // The fifteen keys, in the order the backend sends them.
    OrderedJson toJson() const;
};
