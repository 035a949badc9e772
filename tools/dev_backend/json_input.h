#pragma once

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace devbackend {

// Reads the fields of a request body the way a forgiving PHP backend would
// (numbers may come as numeric text, flags as 0/1), and refuses anything else
// with HttpError 422 naming the field.
class BodyReader {
public:
    explicit BodyReader(QJsonObject object) : m_object(std::move(object)) {}

    // Present and not null.
    bool has(const QString& key) const;

    // Required non-blank text, trimmed.
    QString text(const QString& key, int maxLength = 255) const;
    // Absent, null or blank gives none; otherwise the trimmed text.
    std::optional<QString> optionalText(const QString& key, int maxLength = 255) const;

    qint64 integer(const QString& key, qint64 min, qint64 max) const;
    std::optional<qint64> optionalInteger(const QString& key, qint64 min, qint64 max) const;

    double number(const QString& key, double min, double max) const;
    std::optional<double> optionalNumber(const QString& key, double min, double max) const;

    // Absent or null gives `fallback`.
    bool flag(const QString& key, bool fallback) const;

    // Absent, null or blank gives none; otherwise a "yyyy-MM-dd" date.
    std::optional<QDate> optionalDate(const QString& key) const;

    // Required list (may be empty).
    QJsonArray list(const QString& key) const;

    const QJsonObject& object() const { return m_object; }

    // Field messages, shared with handlers that check fields themselves.
    static QString missing(const QString& key);
    static QString invalid(const QString& key);

private:
    std::optional<qint64> readInteger(const QString& key, qint64 min, qint64 max) const;
    std::optional<double> readNumber(const QString& key, double min, double max) const;

    QJsonObject m_object;
};

// The same readers over one JSON value (list elements).
BodyReader readerFor(const QJsonValue& value, const QString& what);

}  // namespace devbackend
