/*
 * Interns short ASCII keys in one process-wide table guarded by a mutex. The first call with a key
 * copies it into a heap array of QChar that the table keeps until exit. Every later call returns a
 * QString viewing that array, without owning it. Empty keys, keys over 64 bytes, and new keys
 * arriving after 4096 are stored fall back to ordinary Latin-1 copies.
 */
#include "utils/json_key_table.h"

#include <QByteArray>
#include <QHash>
#include <QStringView>
#include <memory>
#include <mutex>
#include <vector>

namespace {

class LastingKeys {
public:
    static QString get(QByteArrayView ascii) {
        static LastingKeys table;
        return table.find(ascii);
    }

private:
    static constexpr qsizetype kMaxKeys = 4096;
    static constexpr qsizetype kMaxKeyLength = 64;

    QString find(QByteArrayView ascii) {
        if (ascii.isEmpty() || ascii.size() > kMaxKeyLength) return fromAscii(ascii);
        const std::lock_guard<std::mutex> lock(m_mutex);
        const QByteArray bytes = ascii.toByteArray();
        const auto it = m_keys.constFind(bytes);
        // fromRawData makes no copy. The view stays valid because nothing is ever removed from
        // m_texts.
        if (it != m_keys.constEnd()) return QString::fromRawData(it->data(), it->size());
        if (m_keys.size() >= kMaxKeys) return fromAscii(ascii);
        std::unique_ptr<QChar[]> text(new QChar[size_t(ascii.size())]);
        for (qsizetype i = 0; i < ascii.size(); ++i) text[i] = QChar(uchar(ascii[i]));
        const QChar* stored = text.get();
        m_texts.push_back(std::move(text));
        m_keys.insert(bytes, QStringView(stored, ascii.size()));
        return QString::fromRawData(stored, ascii.size());
    }

    static QString fromAscii(QByteArrayView ascii) { return QString::fromLatin1(ascii); }

    std::mutex m_mutex;
    QHash<QByteArray, QStringView> m_keys;
    std::vector<std::unique_ptr<QChar[]>> m_texts;
};

}  // namespace

namespace json_keys {

QString lasting(QByteArrayView ascii) {
    return LastingKeys::get(ascii);
}

}  // namespace json_keys
