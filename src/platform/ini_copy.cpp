#include "platform/ini_copy.h"

#include <QFile>
#include <QTemporaryDir>
#include <atomic>

namespace IniCopy {

namespace {

// One folder for the run, made on first use and removed at exit; each copy
// in it lives only while it is read.
const QTemporaryDir& folder() {
    static const QTemporaryDir made;
    return made;
}

// A copy of `bytes` under a name used once in the run: the settings reader
// keeps what it read of each file by its name, and would take a later copy
// of the same size and time under an old name for the old one.
class Copy {
public:
    explicit Copy(const QByteArray& bytes) {
        if (!folder().isValid()) return;
        static std::atomic<quint64> made = 0;
        const QString path = folder().filePath(QStringLiteral("%1.ini").arg(++made));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return;
        const bool written = file.write(bytes) == bytes.size() && file.flush();
        file.close();
        if (written)
            m_path = path;
        else
            QFile::remove(path);
    }
    ~Copy() {
        if (m_path.isEmpty()) return;
        QFile::remove(m_path);
        // What the reader's writes left beside it.
        QFile::remove(m_path + QStringLiteral(".lock"));
    }
    Copy(const Copy&) = delete;
    Copy& operator=(const Copy&) = delete;

    bool made() const { return !m_path.isEmpty(); }
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

QMap<QString, QVariant> valuesOf(const QSettings& settings) {
    QMap<QString, QVariant> values;
    for (const QString& key : settings.allKeys()) values.insert(key, settings.value(key));
    return values;
}

}  // namespace

std::unique_ptr<const QSettings> read(const QByteArray& bytes) {
    const Copy copy(bytes);
    if (!copy.made()) return nullptr;
    return std::make_unique<const QSettings>(copy.path(), QSettings::IniFormat);
}

std::optional<Edited> edit(const QByteArray& bytes, const QStringList& removed,
                           const QMap<QString, QVariant>& added) {
    const Copy copy(bytes);
    if (!copy.made()) return std::nullopt;
    Edited edited;
    {
        QSettings settings(copy.path(), QSettings::IniFormat);
        for (const QString& key : removed) settings.remove(key);
        for (auto it = added.cbegin(); it != added.cend(); ++it) settings.setValue(it.key(), *it);
        settings.sync();
        if (settings.status() == QSettings::AccessError) return std::nullopt;
        edited.values = valuesOf(settings);
    }
    QFile file(copy.path());
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    edited.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return edited;
}

}  // namespace IniCopy
