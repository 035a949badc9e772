#pragma once

#include <QByteArray>
#include <QAnyStringView>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

// A JSON value that keeps the key order it was built in and tells integers from
// reals: the backend contracts fix the key order of every body, and a price of
// 25.0 must go out as "25.0", neither of which QJsonObject preserves.
class OrderedJson;
using OrderedJsonMember = QPair<QString, OrderedJson>;

class OrderedJson {
public:
    enum class Type { Null, Bool, Integer, Double, String, Array, Object };

    OrderedJson() = default;  // null
    OrderedJson(std::nullptr_t) {}
    OrderedJson(bool b) : m_type(Type::Bool), m_bool(b) {}
    OrderedJson(int i) : m_type(Type::Integer), m_int(i) {}
    OrderedJson(qint64 i) : m_type(Type::Integer), m_int(i) {}
    OrderedJson(long i) : m_type(Type::Integer), m_int(static_cast<qint64>(i)) {}
    OrderedJson(double d) : m_type(Type::Double), m_double(d) {}
    OrderedJson(const QString& s) : m_type(Type::String), m_string(s) {}
    OrderedJson(const char* s) : m_type(Type::String), m_string(QString::fromUtf8(s)) {}
    OrderedJson(const char16_t* s) : m_type(Type::String), m_string(QString::fromUtf16(s)) {}

    static OrderedJson object();
    static OrderedJson array();
    // Parses JSON text (UTF-8), keeping key order and whether each number was
    // written as an integer ("5") or a real ("5.0"): QJsonValue folds both into
    // one kind. On failure returns null and sets `error` to the failure's text form.
    static OrderedJson parse(const QByteArray& text, QString* error = nullptr);
    // Converts a QJsonValue; integral reals come out as integers (QJsonValue
    // does not keep the difference).
    static OrderedJson fromQJson(const QJsonValue& value);

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }
    bool isObject() const { return m_type == Type::Object; }
    bool isArray() const { return m_type == Type::Array; }
    bool isBool() const { return m_type == Type::Bool; }
    bool isString() const { return m_type == Type::String; }
    bool isInteger() const { return m_type == Type::Integer; }
    bool isDouble() const { return m_type == Type::Double; }
    bool isNumber() const { return m_type == Type::Integer || m_type == Type::Double; }
    bool toBool() const { return m_bool; }
    qint64 toInteger() const { return m_int; }
    double toDouble() const { return m_type == Type::Integer ? double(m_int) : m_double; }
    const QString& toString() const { return m_string; }
    // Name of the kind, for failure texts ("int", "double", "String", ...).
    QString typeName() const;

    // Object access. insert() on an existing key replaces the value in place.
    OrderedJson& insert(const QString& key, OrderedJson value);
    bool contains(QAnyStringView key) const;
    OrderedJson value(QAnyStringView key) const;
    OrderedJson operator[](QAnyStringView key) const { return value(key); }
    // The value for `key`, or nullptr when absent; no copy.
    const OrderedJson* find(QAnyStringView key) const;
    void remove(const QString& key);
    const QList<OrderedJsonMember>& members() const;

    // Array access.
    OrderedJson& append(OrderedJson value);
    const QList<OrderedJson>& elements() const;

    qsizetype size() const;

    QJsonValue toQJson() const;
    // Compact JSON text, UTF-8 encoded.
    QByteArray toJson() const;

    bool operator==(const OrderedJson& other) const;

private:
    void write(QByteArray& out) const;

    Type m_type = Type::Null;
    bool m_bool = false;
    qint64 m_int = 0;
    double m_double = 0.0;
    QString m_string;
    std::shared_ptr<QList<OrderedJson>> m_array;
    std::shared_ptr<QList<OrderedJsonMember>> m_object;
};

namespace json_text {
// Shortest text that reads back as the same double, always with a fraction or
// exponent ("25.0", "0.1", "1e+21").
QByteArray formatDouble(double value);
void appendQuoted(QByteArray& out, const QString& text);
}  // namespace json_text
