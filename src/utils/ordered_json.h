#pragma once

#include <QAnyStringView>
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <cstring>
#include <memory>  // kept for files that reach it through this header
#include <new>
#include <utility>

// A JSON value that keeps the key order it was built in and tells integers from
// reals: the backend contracts fix the key order of every body, and a price of
// 25.0 must go out as "25.0", neither of which QJsonObject preserves.
class OrderedJson;
using OrderedJsonMember = QPair<QString, OrderedJson>;

// Takes the elements of a list that OrderedJson::parse hands out one at a
// time instead of keeping them (see parse).
class OrderedJsonListSink {
public:
    // One element, as parse would have read it; `textBytes` is the length of
    // its JSON text. The value goes once this returns: keep copies, not
    // references into it.
    virtual void element(const OrderedJson& value, qsizetype textBytes) = 0;

protected:
    ~OrderedJsonListSink() = default;
};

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
    OrderedJson(const QString& s) : m_type(Type::String) { new (m_payload) QString(s); }
    OrderedJson(const char* s) : m_type(Type::String) {
        new (m_payload) QString(QString::fromUtf8(s));
    }
    OrderedJson(const char16_t* s) : m_type(Type::String) {
        new (m_payload) QString(QString::fromUtf16(s));
    }
    OrderedJson(const OrderedJson& other)
        : m_type(other.m_type),
          m_bool(other.m_bool),
          m_insertHint(other.m_insertHint),
          m_int(other.m_int) {
        if (other.hasPayload()) copyPayload(other);
    }
    OrderedJson(OrderedJson&& other) noexcept
        : m_type(other.m_type),
          m_bool(other.m_bool),
          m_insertHint(other.m_insertHint),
          m_int(other.m_int) {
        takePayload(other);
    }
    OrderedJson& operator=(const OrderedJson& other) {
        if (this != &other) {
            OrderedJson copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    OrderedJson& operator=(OrderedJson&& other) noexcept {
        if (this == &other) return *this;
        if (m_type >= Type::Array) {
            // `other` may be part of this list or object: the old value goes
            // only after `other` has been taken out of it.
            OrderedJson old(std::move(*this));
            return *this = std::move(other);
        }
        if (hasPayload()) destroyPayload();
        m_type = other.m_type;
        m_bool = other.m_bool;
        m_insertHint = other.m_insertHint;
        m_int = other.m_int;
        takePayload(other);
        return *this;
    }
    ~OrderedJson() {
        if (hasPayload()) destroyPayload();
    }

    static OrderedJson object();
    static OrderedJson array();
    // Parses JSON text (UTF-8), keeping key order and whether each number was
    // written as an integer ("5") or a real ("5.0"): QJsonValue folds both into
    // one kind. On failure returns null and sets `error` to the failure's text form.
    static OrderedJson parse(const QByteArray& text, QString* error = nullptr);
    // As parse(), but when the top-level value is an object, the elements of
    // each list under `listKey` in it go to `sink` as they are read and are
    // not kept: that member reads as an empty list. A reply with thousands of
    // records is then never held decoded in full. `lists` (when given) is set
    // to how many such lists were handed out. On failure the sink may already
    // have seen elements.
    static OrderedJson parse(const QByteArray& text, QLatin1StringView listKey,
                             OrderedJsonListSink& sink, QString* error = nullptr,
                             int* lists = nullptr);

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }
    bool isObject() const { return m_type == Type::Object; }
    bool isArray() const { return m_type == Type::Array; }
    bool isBool() const { return m_type == Type::Bool; }
    bool isString() const { return m_type == Type::String; }
    bool isInteger() const { return m_type == Type::Integer; }
    bool isDouble() const { return m_type == Type::Double; }
    bool isNumber() const { return m_type == Type::Integer || m_type == Type::Double; }
    bool toBool() const { return m_type == Type::Bool && m_bool; }
    qint64 toInteger() const { return m_type == Type::Integer ? m_int : 0; }
    double toDouble() const {
        return m_type == Type::Integer ? double(m_int) : m_type == Type::Double ? m_double : 0.0;
    }
    const QString& toString() const { return m_type == Type::String ? string() : nullString(); }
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

    // Compact JSON text, UTF-8 encoded; FormatException for a number not finite.
    QByteArray toJson() const;

    bool operator==(const OrderedJson& other) const;

private:
    friend class OrderedJsonBuilder;

    void write(QByteArray& out) const;

    // A text, or the shared node of a list or member list, lives in one slot
    // whose bytes move with the value: a move copies them and leaves the
    // source null.
    bool hasPayload() const { return m_type >= Type::String; }
    const QString& string() const {
        return *std::launder(reinterpret_cast<const QString*>(m_payload));
    }
    static const QString& nullString();
    void copyPayload(const OrderedJson& other);
    void destroyPayload();
    void takePayload(OrderedJson& other) noexcept {
        if (!hasPayload()) return;
        std::memcpy(m_payload, other.m_payload, sizeof(m_payload));
        other.m_type = Type::Null;
    }

    Type m_type = Type::Null;
    bool m_bool = false;
    // Objects: where insert() looks first for an existing key, the place
    // after the last key it set (bodies are filled in a fixed order).
    quint16 m_insertHint = 0;
    union {
        qint64 m_int = 0;
        double m_double;
        // Objects: one bit per key hash, set for every key present, so that
        // adding a new key rarely needs a search for an equal one.
        quint64 m_keyBits;
    };
    alignas(QString) unsigned char m_payload[sizeof(QString)];
};

// Moving a value moves its bytes (see the payload slot), so lists of values
// may grow by moving memory.
Q_DECLARE_TYPEINFO(OrderedJson, Q_RELOCATABLE_TYPE);

namespace json_text {
// Shortest text that reads back as the same double, always with a fraction or
// exponent ("25.0", "0.1", "1e+21"); "NaN", "Infinity" or "-Infinity" if not finite.
QByteArray formatDouble(double value);
void appendQuoted(QByteArray& out, const QString& text);
}  // namespace json_text
