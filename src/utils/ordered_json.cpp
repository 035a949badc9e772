#include "utils/ordered_json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVariant>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

OrderedJson OrderedJson::object() {
    OrderedJson v;
    v.m_type = Type::Object;
    v.m_object = std::make_shared<QList<OrderedJsonMember>>();
    return v;
}

OrderedJson OrderedJson::array() {
    OrderedJson v;
    v.m_type = Type::Array;
    v.m_array = std::make_shared<QList<OrderedJson>>();
    return v;
}

OrderedJson OrderedJson::fromQJson(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Bool:
            return OrderedJson(value.toBool());
        case QJsonValue::Double:
            if (value.toVariant().typeId() == QMetaType::LongLong) return OrderedJson(value.toInteger());
            return OrderedJson(value.toDouble());
        case QJsonValue::String:
            return OrderedJson(value.toString());
        case QJsonValue::Array: {
            OrderedJson a = array();
            for (const QJsonValue& e : value.toArray()) a.append(fromQJson(e));
            return a;
        }
        case QJsonValue::Object: {
            OrderedJson o = object();
            const QJsonObject obj = value.toObject();
            for (auto it = obj.begin(); it != obj.end(); ++it) o.insert(it.key(), fromQJson(*it));
            return o;
        }
        default:
            return OrderedJson();
    }
}

OrderedJson& OrderedJson::insert(const QString& key, OrderedJson value) {
    if (m_type != Type::Object) *this = object();
    // Copy-on-write: members may be shared with a copy of this value.
    if (m_object.use_count() > 1) m_object = std::make_shared<QList<OrderedJsonMember>>(*m_object);
    for (auto& member : *m_object) {
        if (member.first == key) {
            member.second = std::move(value);
            return *this;
        }
    }
    m_object->append({key, std::move(value)});
    return *this;
}

const OrderedJson* OrderedJson::find(QAnyStringView key) const {
    if (m_type != Type::Object) return nullptr;
    for (const auto& member : *m_object)
        if (QAnyStringView::compare(member.first, key) == 0) return &member.second;
    return nullptr;
}

bool OrderedJson::contains(QAnyStringView key) const { return find(key) != nullptr; }

OrderedJson OrderedJson::value(QAnyStringView key) const {
    const OrderedJson* v = find(key);
    return v ? *v : OrderedJson();
}

QString OrderedJson::typeName() const {
    switch (m_type) {
        case Type::Null:
            return QStringLiteral("Null");
        case Type::Bool:
            return QStringLiteral("bool");
        case Type::Integer:
            return QStringLiteral("int");
        case Type::Double:
            return QStringLiteral("double");
        case Type::String:
            return QStringLiteral("String");
        case Type::Array:
            return QStringLiteral("List<dynamic>");
        case Type::Object:
            return QStringLiteral("Map<String, dynamic>");
    }
    return {};
}

void OrderedJson::remove(const QString& key) {
    if (m_type != Type::Object) return;
    if (m_object.use_count() > 1) m_object = std::make_shared<QList<OrderedJsonMember>>(*m_object);
    m_object->removeIf([&](const OrderedJsonMember& m) { return m.first == key; });
}

const QList<OrderedJsonMember>& OrderedJson::members() const {
    static const QList<OrderedJsonMember> empty;
    return m_type == Type::Object ? *m_object : empty;
}

OrderedJson& OrderedJson::append(OrderedJson value) {
    if (m_type != Type::Array) *this = array();
    if (m_array.use_count() > 1) m_array = std::make_shared<QList<OrderedJson>>(*m_array);
    m_array->append(std::move(value));
    return *this;
}

const QList<OrderedJson>& OrderedJson::elements() const {
    static const QList<OrderedJson> empty;
    return m_type == Type::Array ? *m_array : empty;
}

qsizetype OrderedJson::size() const {
    if (m_type == Type::Array) return m_array->size();
    if (m_type == Type::Object) return m_object->size();
    return 0;
}

QJsonValue OrderedJson::toQJson() const {
    switch (m_type) {
        case Type::Null:
            return QJsonValue(QJsonValue::Null);
        case Type::Bool:
            return QJsonValue(m_bool);
        case Type::Integer:
            return QJsonValue(m_int);
        case Type::Double:
            return QJsonValue(m_double);
        case Type::String:
            return QJsonValue(m_string);
        case Type::Array: {
            QJsonArray a;
            for (const auto& e : *m_array) a.append(e.toQJson());
            return a;
        }
        case Type::Object: {
            QJsonObject o;
            for (const auto& m : *m_object) o.insert(m.first, m.second.toQJson());
            return o;
        }
    }
    return QJsonValue();
}

namespace {

// Shortest text that reads back as `value`, always with a fraction or an
// exponent; `buf` holds at least 64 characters. Returns the length.
qsizetype writeDouble(double value, char* buf) {
    // JSON has no literal for these; null keeps the body decodable.
    if (!std::isfinite(value)) {
        std::memcpy(buf, "null", 4);
        return 4;
    }
    if (value == std::trunc(value) && std::fabs(value) < 1e21) {
        auto res = std::to_chars(buf, buf + 60, value, std::chars_format::fixed, 0);
        qsizetype n = res.ptr - buf;
        buf[n++] = '.';
        buf[n++] = '0';
        return n;  // "-0" becomes "-0.0" like any other whole number
    }
    auto res = std::to_chars(buf, buf + 60, value);  // shortest round trip
    qsizetype n = res.ptr - buf;
    // Match the usual "1e+21" / "1.5e-7" forms; to_chars writes "1e+21" and "1.5e-07".
    const char* e = static_cast<const char*>(std::memchr(buf, 'e', size_t(n)));
    if (e) {
        qsizetype at = e - buf + 1;
        const char sign = buf[at] == '-' ? '-' : '+';
        qsizetype digits = at;
        if (buf[digits] == '-' || buf[digits] == '+') ++digits;
        while (digits < n - 1 && buf[digits] == '0') ++digits;
        char exponent[8];
        const qsizetype exponentLength = n - digits;
        std::memcpy(exponent, buf + digits, size_t(exponentLength));
        buf[at++] = sign;
        std::memcpy(buf + at, exponent, size_t(exponentLength));
        n = at + exponentLength;
    }
    return n;
}

// Writes JSON text into one growing buffer: most of a large reply's cost is
// small appends, so they go straight into memory reserved ahead.
class JsonWriter {
public:
    QByteArray take() {
        m_buffer.truncate(m_length);
        return std::move(m_buffer);
    }

    void value(const OrderedJson& v) {
        switch (v.type()) {
            case OrderedJson::Type::Null:
                raw("null", 4);
                break;
            case OrderedJson::Type::Bool:
                v.toBool() ? raw("true", 4) : raw("false", 5);
                break;
            case OrderedJson::Type::Integer: {
                char* out = reserve(24);
                m_length += std::to_chars(out, out + 24, v.toInteger()).ptr - out;
                break;
            }
            case OrderedJson::Type::Double:
                m_length += writeDouble(v.toDouble(), reserve(64));
                break;
            case OrderedJson::Type::String:
                quoted(v.toString());
                break;
            case OrderedJson::Type::Array: {
                byte('[');
                bool first = true;
                for (const auto& e : v.elements()) {
                    if (!first) byte(',');
                    first = false;
                    value(e);
                }
                byte(']');
                break;
            }
            case OrderedJson::Type::Object: {
                byte('{');
                bool first = true;
                for (const auto& m : v.members()) {
                    if (!first) byte(',');
                    first = false;
                    quoted(m.first);
                    byte(':');
                    value(m.second);
                }
                byte('}');
                break;
            }
        }
    }

    void quoted(const QString& text) {
        const qsizetype start = m_length;
        // Worst case per UTF-16 unit: six bytes of a \u00XX escape.
        char* out = reserve(text.size() * 6 + 2);
        char* p = out;
        *p++ = '"';
        const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
        const char16_t* end = s + text.size();
        while (s < end) {
            const char16_t c = *s++;
            if (c < 0x80) {
                p = ascii(p, char(c));
            } else if (c < 0x800) {
                *p++ = char(0xC0 | (c >> 6));
                *p++ = char(0x80 | (c & 0x3F));
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                if (c >= 0xDC00 || s == end || *s < 0xDC00 || *s > 0xDFFF) {
                    // A lone surrogate: leave it to Qt's own encoder.
                    m_length = start;
                    quotedThroughQt(text);
                    return;
                }
                const char32_t code = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (*s++ - 0xDC00);
                *p++ = char(0xF0 | (code >> 18));
                *p++ = char(0x80 | ((code >> 12) & 0x3F));
                *p++ = char(0x80 | ((code >> 6) & 0x3F));
                *p++ = char(0x80 | (code & 0x3F));
            } else {
                *p++ = char(0xE0 | (c >> 12));
                *p++ = char(0x80 | ((c >> 6) & 0x3F));
                *p++ = char(0x80 | (c & 0x3F));
            }
        }
        *p++ = '"';
        m_length += p - out;
    }

private:
    char* reserve(qsizetype extra) {
        if (m_length + extra > m_buffer.size())
            m_buffer.resize(std::max<qsizetype>(m_buffer.size() * 2, m_length + extra + 256));
        return m_buffer.data() + m_length;
    }

    void raw(const char* text, qsizetype n) {
        std::memcpy(reserve(n), text, size_t(n));
        m_length += n;
    }

    void byte(char c) {
        *reserve(1) = c;
        ++m_length;
    }

    // One byte of UTF-8 below 0x80, escaped as JSON needs.
    static char* ascii(char* p, char c) {
        switch (c) {
            case '"':
                *p++ = '\\';
                *p++ = '"';
                return p;
            case '\\':
                *p++ = '\\';
                *p++ = '\\';
                return p;
            case '\b':
                *p++ = '\\';
                *p++ = 'b';
                return p;
            case '\f':
                *p++ = '\\';
                *p++ = 'f';
                return p;
            case '\n':
                *p++ = '\\';
                *p++ = 'n';
                return p;
            case '\r':
                *p++ = '\\';
                *p++ = 'r';
                return p;
            case '\t':
                *p++ = '\\';
                *p++ = 't';
                return p;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    static const char hex[] = "0123456789abcdef";
                    *p++ = '\\';
                    *p++ = 'u';
                    *p++ = '0';
                    *p++ = '0';
                    *p++ = hex[static_cast<unsigned char>(c) >> 4];
                    *p++ = hex[c & 0xF];
                } else {
                    *p++ = c;
                }
                return p;
        }
    }

    void quotedThroughQt(const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        char* out = reserve(utf8.size() * 6 + 2);
        char* p = out;
        *p++ = '"';
        for (const char c : utf8) p = ascii(p, c);
        *p++ = '"';
        m_length += p - out;
    }

    QByteArray m_buffer;
    qsizetype m_length = 0;
};

}  // namespace

QByteArray OrderedJson::toJson() const {
    JsonWriter writer;
    writer.value(*this);
    return writer.take();
}

void OrderedJson::write(QByteArray& out) const { out += toJson(); }

bool OrderedJson::operator==(const OrderedJson& other) const {
    if (m_type != other.m_type) return false;
    switch (m_type) {
        case Type::Null:
            return true;
        case Type::Bool:
            return m_bool == other.m_bool;
        case Type::Integer:
            return m_int == other.m_int;
        case Type::Double:
            return m_double == other.m_double;
        case Type::String:
            return m_string == other.m_string;
        case Type::Array:
            return *m_array == *other.m_array;
        case Type::Object:
            return *m_object == *other.m_object;
    }
    return false;
}

namespace json_text {

QByteArray formatDouble(double value) {
    char buf[64];
    return QByteArray(buf, writeDouble(value, buf));
}

void appendQuoted(QByteArray& out, const QString& text) {
    JsonWriter writer;
    writer.quoted(text);
    out += writer.take();
}

}  // namespace json_text

namespace {

class Parser {
public:
    Parser(const char* begin, const char* end) : m_begin(begin), m_p(begin), m_end(end) {}

    OrderedJson parseDocument() {
        skipSpace();
        OrderedJson v = parseValue(0);
        skipSpace();
        if (!m_failed && m_p != m_end) fail("Unexpected character");
        return v;
    }

    bool failed() const { return m_failed; }
    QString error() const { return m_error; }

private:
    void fail(const char* what) {
        if (m_failed) return;
        m_failed = true;
        m_error = QStringLiteral("FormatException: %1 (at character %2)")
                      .arg(QString::fromLatin1(what))
                      .arg(m_p - m_begin + 1);
    }

    void skipSpace() {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r')) ++m_p;
    }

    bool literal(const char* word) {
        const char* q = m_p;
        for (; *word; ++word, ++q)
            if (q >= m_end || *q != *word) return false;
        m_p = q;
        return true;
    }

    OrderedJson parseValue(int depth) {
        if (depth > 512) {
            fail("Nesting too deep");
            return {};
        }
        if (m_p >= m_end) {
            fail("Unexpected end of input");
            return {};
        }
        switch (*m_p) {
            case '{':
                return parseObject(depth);
            case '[':
                return parseArray(depth);
            case '"': {
                QString s;
                if (!parseString(s)) return {};
                return OrderedJson(s);
            }
            case 't':
                if (literal("true")) return OrderedJson(true);
                break;
            case 'f':
                if (literal("false")) return OrderedJson(false);
                break;
            case 'n':
                if (literal("null")) return OrderedJson();
                break;
            default:
                if (*m_p == '-' || (*m_p >= '0' && *m_p <= '9')) return parseNumber();
        }
        fail("Unexpected character");
        return {};
    }

    OrderedJson parseNumber() {
        const char* start = m_p;
        bool real = false;
        if (*m_p == '-') ++m_p;
        if (m_p >= m_end || !(*m_p >= '0' && *m_p <= '9')) {
            fail("Invalid number");
            return {};
        }
        if (*m_p == '0') {
            ++m_p;
        } else {
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9') ++m_p;
        }
        if (m_p < m_end && *m_p == '.') {
            real = true;
            ++m_p;
            if (m_p >= m_end || !(*m_p >= '0' && *m_p <= '9')) {
                fail("Invalid number");
                return {};
            }
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9') ++m_p;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            real = true;
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-')) ++m_p;
            if (m_p >= m_end || !(*m_p >= '0' && *m_p <= '9')) {
                fail("Invalid number");
                return {};
            }
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9') ++m_p;
        }
        if (!real) {
            qint64 n = 0;
            auto res = std::from_chars(start, m_p, n);
            if (res.ec == std::errc() && res.ptr == m_p) return OrderedJson(n);
        }
        double d = 0;
        auto res = std::from_chars(start, m_p, d);
        if (res.ec != std::errc() && res.ec != std::errc::result_out_of_range) {
            fail("Invalid number");
            return {};
        }
        return OrderedJson(d);
    }

    static void appendUtf16(QString& out, uint code) {
        if (code >= 0x10000) {
            const char32_t c = code;
            out.append(QString::fromUcs4(&c, 1));
        } else {
            out.append(QChar(char16_t(code)));
        }
    }

    bool hex4(uint& out) {
        if (m_end - m_p < 4) return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_p[i];
            out <<= 4;
            if (c >= '0' && c <= '9')
                out |= uint(c - '0');
            else if (c >= 'a' && c <= 'f')
                out |= uint(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                out |= uint(c - 'A' + 10);
            else
                return false;
        }
        m_p += 4;
        return true;
    }

    bool parseString(QString& out) {
        ++m_p;  // opening quote
        const char* runStart = m_p;
        // Fast path: no escapes.
        while (m_p < m_end && *m_p != '"' && *m_p != '\\' && static_cast<unsigned char>(*m_p) >= 0x20) ++m_p;
        if (m_p < m_end && *m_p == '"') {
            out = QString::fromUtf8(runStart, m_p - runStart);
            ++m_p;
            return true;
        }
        QByteArray bytes(runStart, m_p - runStart);
        QString result;
        while (m_p < m_end) {
            const char c = *m_p;
            if (c == '"') {
                result += QString::fromUtf8(bytes);
                out = result;
                ++m_p;
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20) {
                fail("Control character in string");
                return false;
            }
            if (c != '\\') {
                bytes += c;
                ++m_p;
                continue;
            }
            ++m_p;
            if (m_p >= m_end) break;
            const char e = *m_p++;
            switch (e) {
                case '"':
                    bytes += '"';
                    break;
                case '\\':
                    bytes += '\\';
                    break;
                case '/':
                    bytes += '/';
                    break;
                case 'b':
                    bytes += '\b';
                    break;
                case 'f':
                    bytes += '\f';
                    break;
                case 'n':
                    bytes += '\n';
                    break;
                case 'r':
                    bytes += '\r';
                    break;
                case 't':
                    bytes += '\t';
                    break;
                case 'u': {
                    uint code = 0;
                    if (!hex4(code)) {
                        fail("Invalid unicode escape");
                        return false;
                    }
                    if (code >= 0xD800 && code <= 0xDBFF && m_end - m_p >= 6 && m_p[0] == '\\' && m_p[1] == 'u') {
                        const char* save = m_p;
                        m_p += 2;
                        uint low = 0;
                        if (hex4(low) && low >= 0xDC00 && low <= 0xDFFF) {
                            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                        } else {
                            m_p = save;
                        }
                    }
                    result += QString::fromUtf8(bytes);
                    bytes.clear();
                    appendUtf16(result, code);
                    break;
                }
                default:
                    --m_p;
                    fail("Invalid escape");
                    return false;
            }
        }
        fail("Unterminated string");
        return false;
    }

    OrderedJson parseArray(int depth) {
        ++m_p;
        OrderedJson array = OrderedJson::array();
        skipSpace();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
            return array;
        }
        for (;;) {
            skipSpace();
            array.append(parseValue(depth + 1));
            if (m_failed) return {};
            skipSpace();
            if (m_p < m_end && *m_p == ',') {
                ++m_p;
                continue;
            }
            if (m_p < m_end && *m_p == ']') {
                ++m_p;
                return array;
            }
            fail("Expected ',' or ']'");
            return {};
        }
    }

    // Lists of records repeat the same keys in the same places: the key at a
    // given depth and position is kept and shared with the next object that
    // has the same bytes there, instead of decoding a new copy of it.
    bool parseKey(int depth, qsizetype index, QString& out) {
        const char* start = m_p + 1;
        const char* q = start;
        while (q < m_end && *q != '"' && *q != '\\' && static_cast<unsigned char>(*q) >= 0x20) ++q;
        if (q >= m_end || *q != '"' || depth >= kKeyDepths || index >= kKeysPerObject)
            return parseString(out);
        if (m_keys.empty()) m_keys.resize(kKeyDepths * kKeysPerObject);
        KeySlot& slot = m_keys[size_t(depth * kKeysPerObject + index)];
        const QByteArrayView bytes(start, q - start);
        if (slot.bytes != bytes) {
            slot.bytes = bytes.toByteArray();
            slot.key = QString::fromUtf8(bytes);
        }
        out = slot.key;
        m_p = q + 1;
        return true;
    }

    OrderedJson parseObject(int depth) {
        ++m_p;
        qsizetype index = 0;
        OrderedJson object = OrderedJson::object();
        skipSpace();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
            return object;
        }
        for (;;) {
            skipSpace();
            if (m_p >= m_end || *m_p != '"') {
                fail("Expected property name");
                return {};
            }
            QString key;
            if (!parseKey(depth, index++, key)) return {};
            skipSpace();
            if (m_p >= m_end || *m_p != ':') {
                fail("Expected ':'");
                return {};
            }
            ++m_p;
            skipSpace();
            OrderedJson value = parseValue(depth + 1);
            if (m_failed) return {};
            object.insert(key, std::move(value));  // a repeated key keeps its last value
            skipSpace();
            if (m_p < m_end && *m_p == ',') {
                ++m_p;
                continue;
            }
            if (m_p < m_end && *m_p == '}') {
                ++m_p;
                return object;
            }
            fail("Expected ',' or '}'");
            return {};
        }
    }

    struct KeySlot {
        QByteArray bytes;
        QString key;
    };
    static constexpr int kKeyDepths = 8;
    static constexpr int kKeysPerObject = 48;
    std::vector<KeySlot> m_keys;

    const char* m_begin;
    const char* m_p;
    const char* m_end;
    bool m_failed = false;
    QString m_error;
};

}  // namespace

OrderedJson OrderedJson::parse(const QByteArray& text, QString* error) {
    Parser parser(text.constData(), text.constData() + text.size());
    OrderedJson value = parser.parseDocument();
    if (parser.failed()) {
        if (error) *error = parser.error();
        return OrderedJson();
    }
    if (error) error->clear();
    return value;
}
