/*
 * Keeps the keys of one ini file in three layers: the keys last read from or written to disk, the
 * keys set in this run, and the disk keys taken away in this run. Readers check the added layer
 * first, then the disk layer unless a key is marked removed. load refreshes only the disk layer,
 * so unsaved changes stay on top. save locks the file, reads it again and merges both change sets
 * into what it holds now. Once written, that merged result becomes the disk layer and the changes
 * are emptied.
 */
#include "services/preference_file.h"

#include <QDebug>
#include <QDir>
#include <QLockFile>
#include <QSaveFile>
#include <utility>

#include "platform/local_file.h"

namespace {

// The keys right under `prefix` ("group/") in `keys`.
void collectChildren(const QStringList& keys, const QString& prefix, QStringList& into) {
    // With prefix "text/", "text/a" yields "a", while "text/a/b" is skipped because a further
    // slash follows the prefix.
    for (const QString& key : keys)
        if (key.startsWith(prefix) && !key.mid(prefix.size()).contains(u'/'))
            into.append(key.mid(prefix.size()));
}

}  // namespace

bool PreferenceFile::contains(const QString& key) const {
    if (m_added.contains(key)) return true;
    return !m_removed.contains(key) && m_onDisk.contains(key);
}

QVariant PreferenceFile::value(const QString& key) const {
    if (const auto added = m_added.constFind(key); added != m_added.cend()) return *added;
    if (m_removed.contains(key)) return {};
    return m_onDisk.value(key);
}

// Disk children hidden by a removal are dropped before the added ones join. Sorting and then
// removing duplicates turns disk "a","b" with "b" removed and added "c","a" into "a","c".
QStringList PreferenceFile::childKeys(const QString& group) const {
    const QString prefix = group + u'/';
    QStringList onDisk;
    collectChildren(m_onDisk.keys(), prefix, onDisk);
    QStringList children;
    for (const QString& child : std::as_const(onDisk))
        if (!m_removed.contains(prefix + child)) children.append(child);
    collectChildren(m_added.keys(), prefix, children);
    children.sort();
    children.removeDuplicates();
    return children;
}

void PreferenceFile::setValue(const QString& key, const QVariant& value) {
    // Clearing the mark keeps the key out of the removed list that save hands to the merge.
    m_removed.remove(key);
    m_added.insert(key, value);
}

void PreferenceFile::remove(const QString& key) {
    const QString prefix = key + u'/';
    m_added.remove(key);
    m_added.removeIf([&prefix](const auto& entry) { return entry.key().startsWith(prefix); });
    // Only what the file held is taken away from it: a key another program
    // adds later is its own.
    for (auto it = m_onDisk.cbegin(); it != m_onDisk.cend(); ++it)
        if (it.key() == key || it.key().startsWith(prefix)) m_removed.insert(it.key());
}

void PreferenceFile::clear() {
    m_added.clear();
    // Only disk keys need marking, since the keys set in this run were just dropped from the added
    // layer.
    for (auto it = m_onDisk.cbegin(); it != m_onDisk.cend(); ++it) m_removed.insert(it.key());
}

bool PreferenceFile::takeIn(const QByteArray& bytes) {
    // Cleared before parsing, so a failed parse leaves the disk layer empty rather than stale.
    m_onDisk.clear();
    const std::unique_ptr<const QSettings> read = IniCopy::read(bytes);
    if (!read) return false;
    for (const QString& key : read->allKeys()) m_onDisk.insert(key, read->value(key));
    return true;
}

QString PreferenceFile::load(const QString& path) {
    const LocalFile::Contents read = LocalFile::read(path, kMaxFileBytes);
    switch (read.check.problem) {
        case LocalFile::Problem::NotRegular:
        case LocalFile::Problem::TooLarge:
            return LocalFile::describe(path, read.check);
        case LocalFile::Problem::None:
        case LocalFile::Problem::Missing:
        case LocalFile::Problem::Unreadable:
            // A file that is not there, or cannot be read, holds no keys.
            break;
    }
    if (!takeIn(read.bytes))
        qWarning().noquote()
            << QStringLiteral(
                   "⚠️ [PREFERENCES] %1 não foi lido: nenhuma pasta temporária "
                   "pôde ser usada")
                   .arg(QDir::toNativeSeparators(path));
    return {};
}

bool PreferenceFile::save(const QString& path) {
    // Another program that writes the file (a second window of this one)
    // takes the same lock, so neither loses what the other merged in.
    QLockFile lock(path + QStringLiteral(".lock"));
    // When the lock cannot be taken, the changes stay pending for a later save.
    if (!lock.lock()) return false;
    const LocalFile::Contents now = LocalFile::read(path, kMaxFileBytes);
    switch (now.check.problem) {
        case LocalFile::Problem::None:
        case LocalFile::Problem::Missing:
            break;
        case LocalFile::Problem::NotRegular:
        case LocalFile::Problem::TooLarge:
            return false;
        case LocalFile::Problem::Unreadable:
            // Replacing a file that cannot be read would lose what it holds.
            m_onDisk.clear();
            return false;
    }
    // With nothing to merge, the fresh bytes only refresh the disk layer.
    if (!hasChanges()) {
        takeIn(now.bytes);
        return true;
    }
    std::optional<IniCopy::Edited> merged =
        IniCopy::edit(now.bytes, QStringList(m_removed.cbegin(), m_removed.cend()), m_added);
    if (!merged) return false;
    // QSaveFile replaces the target only on commit, so a failed write leaves the old file and the
    // pending changes as they were.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(merged->bytes) != merged->bytes.size() ||
        !out.commit())
        return false;
    m_onDisk = std::move(merged->values);
    m_added.clear();
    m_removed.clear();
    return true;
}
