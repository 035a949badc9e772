#pragma once

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

#include "platform/ini_copy.h"

// The keys of the preferences file as this run sees them: those the disk
// held when last read or written, with this run's changes on top until a
// write takes them. A write merges the changes into the file as it is then,
// so a key another program changed meanwhile stays as it left it.
//
// The file is opened once per read, without blocking, and judged once open;
// only the bytes read there are parsed, and a write replaces the file whole.
// Its path is never opened again to parse it, which would wait for good on a
// FIFO renamed into its place meanwhile.
class PreferenceFile {
public:
    // Far more than every key of the store: a larger file is no preferences file.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    bool contains(const QString& key) const;
    // Invalid when absent.
    QVariant value(const QString& key) const;
    // The keys right under `group`, sorted.
    QStringList childKeys(const QString& group) const;
    void setValue(const QString& key, const QVariant& value);
    // Takes away `key` and every key under it.
    void remove(const QString& key);
    void clear();

    // Reads the file at `path` into the keys held; the changes not yet
    // written stay on top. A file that is not there or cannot be read holds
    // no keys. One that is no regular file of a sane size leaves the keys as
    // they were: why, naming it, is returned (else empty).
    QString load(const QString& path);
    // Merges the changes into the file at `path` as it is now and replaces
    // it whole; false when that could not be done (the changes then wait).
    bool save(const QString& path);

private:
    bool hasChanges() const { return !m_added.isEmpty() || !m_removed.isEmpty(); }
    // The file now holds `bytes`. False when they could not be parsed (no
    // usable temporary folder): the file's keys are then taken as none.
    bool takeIn(const QByteArray& bytes);

    QMap<QString, QVariant> m_onDisk;
    QMap<QString, QVariant> m_added;
    QSet<QString> m_removed;
};
