#include "utils/ordered_json.h"

#include <QHash>
#include <QVariant>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using Elements = QList<OrderedJson>;
using Members = QList<OrderedJsonMember>;

// Lists and member lists live in shared nodes: a reference that members()
// or elements() gave stays valid while any copy of the value lives, as
// callers expect of a value they read from a temporary copy.
using ElementsNode = std::shared_ptr<Elements>;
using MembersNode = std::shared_ptr<Members>;

static_assert(sizeof(ElementsNode) <= sizeof(QString) && alignof(ElementsNode) <= alignof(QString));
static_assert(sizeof(MembersNode) <= sizeof(QString) && alignof(MembersNode) <= alignof(QString));

// The bit of a key in an object's key bits. Equal keys always get the same
// bit; different keys may share one.
inline quint64 keyBit(const QString& key) {
    const qsizetype n = key.size();
    const QChar* text = key.constData();
    quint32 h = quint32(n);
    if (n > 0) h ^= (quint32(text[0].unicode()) << 8) ^ (quint32(text[n - 1].unicode()) << 16);
    h *= 0x9E3779B1u;
    return quint64(1) << (h >> 26);
}

// Keys set from the same literal share their text: equal without a look at it.
inline bool sameKey(const QString& a, const QString& b) {
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

}  // namespace

// Direct access to the payload for this file's parser and mutators.
class OrderedJsonBuilder {
public:
    template <typename T>
    static T& slot(OrderedJson& v) {
        return *std::launder(reinterpret_cast<T*>(v.m_payload));
    }
    template <typename T>
    static const T& slot(const OrderedJson& v) {
        return *std::launder(reinterpret_cast<const T*>(v.m_payload));
    }

    static const Elements& elements(const OrderedJson& v) { return *slot<ElementsNode>(v); }
    static const Members& members(const OrderedJson& v) { return *slot<MembersNode>(v); }
    // For a change: a node shared with a copy is copied first, so the copy
    // (and what was read from it) stays as it was.
    static Elements& elementsToChange(OrderedJson& v) { return unshared(slot<ElementsNode>(v)); }
    static Members& membersToChange(OrderedJson& v) { return unshared(slot<MembersNode>(v)); }

    static OrderedJson fromString(QString&& s) {
        OrderedJson v;
        new (v.m_payload) QString(std::move(s));
        v.m_type = OrderedJson::Type::String;
        return v;
    }
    static OrderedJson fromElements(Elements&& list) {
        OrderedJson v;
        new (v.m_payload) ElementsNode(std::make_shared<Elements>(std::move(list)));
        v.m_type = OrderedJson::Type::Array;
        return v;
    }
    // `bits` holds the key bit of every member.
    static OrderedJson fromMembers(Members&& list, quint64 bits) {
        OrderedJson v;
        new (v.m_payload) MembersNode(std::make_shared<Members>(std::move(list)));
        v.m_type = OrderedJson::Type::Object;
        v.m_keyBits = bits;
        return v;
    }

private:
    template <typename List>
    static List& unshared(std::shared_ptr<List>& node) {
        // A deep copy at once: sharing the items only to copy them at the
        // change that follows would count references twice over.
        if (node.use_count() > 1) node = std::make_shared<List>(node->cbegin(), node->cend());
        return *node;
    }
};

using B = OrderedJsonBuilder;

const QString& OrderedJson::nullString() {
    static const QString empty;
    return empty;
}

void OrderedJson::copyPayload(const OrderedJson& other) {
    switch (other.m_type) {
        case Type::String:
            new (m_payload) QString(other.string());
            break;
        case Type::Array:
            new (m_payload) ElementsNode(B::slot<ElementsNode>(other));
            break;
        case Type::Object:
            new (m_payload) MembersNode(B::slot<MembersNode>(other));
            break;
        default:
            break;
    }
}

void OrderedJson::destroyPayload() {
    switch (m_type) {
        case Type::String:
            std::launder(reinterpret_cast<QString*>(m_payload))->~QString();
            break;
        case Type::Array:
            B::slot<ElementsNode>(*this).~ElementsNode();
            break;
        case Type::Object:
            B::slot<MembersNode>(*this).~MembersNode();
            break;
        default:
            break;
    }
    m_type = Type::Null;
}

OrderedJson OrderedJson::object() {
    return B::fromMembers(Members(), 0);
}

OrderedJson OrderedJson::array() {
    return B::fromElements(Elements());
}

OrderedJson& OrderedJson::insert(const QString& key, OrderedJson value) {
    if (m_type != Type::Object) *this = object();
    Members& members = B::membersToChange(*this);
    const quint64 bit = keyBit(key);
    if (m_keyBits & bit) {
        const qsizetype count = members.size();
        OrderedJsonMember* const items = members.data();
        qsizetype index = m_insertHint < count ? m_insertHint : 0;
        for (qsizetype step = 0; step < count; ++step) {
            if (sameKey(items[index].first, key)) {
                items[index].second = std::move(value);
                m_insertHint = quint16(std::min<qsizetype>(index + 1, 0xFFFF));
                return *this;
            }
            if (++index == count) index = 0;
        }
    }
    members.append({key, std::move(value)});
    m_keyBits |= bit;
    m_insertHint = quint16(std::min<qsizetype>(members.size(), 0xFFFF));
    return *this;
}

const OrderedJson* OrderedJson::find(QAnyStringView key) const {
    if (m_type != Type::Object) return nullptr;
    for (const auto& member : B::members(*this))
        if (QAnyStringView::compare(member.first, key) == 0) return &member.second;
    return nullptr;
}

bool OrderedJson::contains(QAnyStringView key) const {
    return find(key) != nullptr;
}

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
    Members& members = B::membersToChange(*this);
    members.removeIf([&](const OrderedJsonMember& m) { return m.first == key; });
    quint64 bits = 0;
    for (const auto& member : std::as_const(members)) bits |= keyBit(member.first);
    m_keyBits = bits;
}

const QList<OrderedJsonMember>& OrderedJson::members() const {
    static const Members empty;
    return m_type == Type::Object ? B::members(*this) : empty;
}

OrderedJson& OrderedJson::append(OrderedJson value) {
    if (m_type != Type::Array) *this = array();
    B::elementsToChange(*this).append(std::move(value));
    return *this;
}

const QList<OrderedJson>& OrderedJson::elements() const {
    static const Elements empty;
    return m_type == Type::Array ? B::elements(*this) : empty;
}

qsizetype OrderedJson::size() const {
    if (m_type == Type::Array) return B::elements(*this).size();
    if (m_type == Type::Object) return B::members(*this).size();
    return 0;
}

namespace {

// Prices and weights have one to three decimals: such a value is written as
// m / 10^d with the fewest digits d for which that quotient is the value
// itself. Below 10^12 the scaled value is exact enough for the rounding to
// find m, and only one text with d decimals lies that close to the value, so
// this is the text the general shortest-form search gives, in the same fixed
// notation (never longer than the exponent form with at most three
// decimals). Gives 0 for any other value.
qsizetype writeShortDecimal(double value, char* buf) {
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-3 && magnitude < 1e12)) return 0;
    static constexpr double kScales[] = {10.0, 100.0, 1000.0};
    for (int decimals = 1; decimals <= 3; ++decimals) {
        const double scale = kScales[decimals - 1];
        const double scaled = std::nearbyint(magnitude * scale);
        if (scaled / scale != magnitude) continue;
        char digits[24];
        const qsizetype count =
            std::to_chars(digits, digits + sizeof digits, qint64(scaled)).ptr - digits;
        char* p = buf;
        if (value < 0) *p++ = '-';
        const qsizetype whole = count - decimals;
        if (whole > 0) {
            std::memcpy(p, digits, size_t(whole));
            p += whole;
        } else {
            *p++ = '0';
        }
        *p++ = '.';
        for (qsizetype i = whole; i < 0; ++i) *p++ = '0';
        const qsizetype from = std::max<qsizetype>(whole, 0);
        std::memcpy(p, digits + from, size_t(count - from));
        p += count - from;
        return p - buf;
    }
    return 0;
}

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
    if (const qsizetype n = writeShortDecimal(value, buf)) return n;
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
                const QList<OrderedJson>& elements = v.elements();
                const qsizetype start = m_length;
                for (qsizetype i = 0; i < elements.size(); ++i) {
                    if (i) byte(',');
                    value(elements[i]);
                    // A long list of records: room for all of it, judged by
                    // the first few, spares copying the text at each growth.
                    if (i + 1 == kSampleElements && elements.size() >= 8 * kSampleElements) {
                        const qsizetype perElement = (m_length - start) / kSampleElements + 1;
                        reserve(perElement * (elements.size() - kSampleElements) * 17 / 16);
                    }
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
                    key(m.first);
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
        const char16_t* const first = s;
        while (s < end) {
#if defined(__SSE2__)
            // Eight characters at a time while they need no escape and no
            // multi-byte form; a last group shorter than eight is taken
            // together with the characters before it, when all of those went
            // out one byte each.
            const char16_t* group = s;
            if (end - s < 8 && end - first >= 8 && p - out - 1 == s - first) group = end - 8;
            if (end - group >= 8) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group));
                const __m128i ascii = _mm_cmpeq_epi16(
                    _mm_and_si128(v, _mm_set1_epi16(short(0xFF80))), _mm_setzero_si128());
                const __m128i special =
                    _mm_or_si128(_mm_cmplt_epi16(v, _mm_set1_epi16(0x20)),
                                 _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('"')),
                                              _mm_cmpeq_epi16(v, _mm_set1_epi16('\\'))));
                if (_mm_movemask_epi8(_mm_andnot_si128(special, ascii)) == 0xFFFF) {
                    p -= s - group;
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v, v));
                    s = group + 8;
                    p += 8;
                    continue;
                }
            }
#endif
            const char16_t* const stop = std::min(end, s + 8);
            while (s < stop) {
                const char16_t c = *s++;
                if (c >= 0x20 && c < 0x80 && c != u'"' && c != u'\\') {
                    *p++ = char(c);
                } else if (c < 0x80) {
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
                    const char32_t code =
                        0x10000 + ((char32_t(c) - 0xD800) << 10) + (*s++ - 0xDC00);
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
        }
        *p++ = '"';
        m_length += p - out;
    }

    // Records in a list repeat the same keys, mostly sharing one stored
    // text: each key's JSON form is made once per document and found again
    // by the address of its text. The entry keeps a copy of the key, so that
    // address cannot be freed and reused by another key meanwhile.
    void key(const QString& text) {
        const qsizetype size = text.size();
        // Small documents are written before a table would pay for itself.
        if (size == 0 || size > 64 || ++m_keysWritten < 64) {
            quoted(text);
            return;
        }
        if (!m_keys) m_keys = std::make_unique<std::array<KeyEntry, kKeyEntries>>();
        const quint64 address = reinterpret_cast<quintptr>(text.constData());
        const size_t home = size_t((address * 0x9E3779B97F4A7C15ull) >> 56);  // 0..255
        KeyEntry* vacant = nullptr;
        for (size_t probe = 0; probe < 4; ++probe) {
            KeyEntry& entry = (*m_keys)[(home + probe) % kKeyEntries];
            if (entry.text.constData() == text.constData() && entry.text.size() == size) {
                raw(entry.encoded.constData(), entry.encoded.size());
                return;
            }
            if (!vacant && entry.text.isEmpty()) vacant = &entry;
        }
        KeyEntry& entry = vacant ? *vacant : (*m_keys)[home];
        const qsizetype start = m_length;
        quoted(text);
        entry.text = text;
        entry.encoded = QByteArray(m_buffer.constData() + start, m_length - start);
    }

private:
    struct KeyEntry {
        QString text;
        QByteArray encoded;
    };
    static constexpr size_t kKeyEntries = 256;
    static constexpr qsizetype kSampleElements = 8;

    // Copies n bytes, Width <= n <= 2 * Width, as a head and a tail that may
    // overlap.
    template <size_t Width>
    static void moveOverlapping(char* out, const char* text, qsizetype n) {
        char head[Width];
        char tail[Width];
        std::memcpy(head, text, Width);
        std::memcpy(tail, text + n - qsizetype(Width), Width);
        std::memcpy(out, head, Width);
        std::memcpy(out + n - qsizetype(Width), tail, Width);
    }

    char* reserve(qsizetype extra) {
        if (m_length + extra > m_buffer.size())
            m_buffer.resize(std::max<qsizetype>(m_buffer.size() * 2, m_length + extra + 256));
        return m_buffer.data() + m_length;
    }

    void raw(const char* text, qsizetype n) {
        char* out = reserve(n);
        // Keys and literals are short: two overlapping fixed-size moves
        // instead of a call.
        if (n >= 16 && n <= 32) {
            moveOverlapping<16>(out, text, n);
        } else if (n >= 8 && n < 16) {
            moveOverlapping<8>(out, text, n);
        } else if (n >= 4 && n < 8) {
            moveOverlapping<4>(out, text, n);
        } else {
            std::memcpy(out, text, size_t(n));
        }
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
    std::unique_ptr<std::array<KeyEntry, kKeyEntries>> m_keys;
    int m_keysWritten = 0;
};

}  // namespace

QByteArray OrderedJson::toJson() const {
    JsonWriter writer;
    writer.value(*this);
    return writer.take();
}

void OrderedJson::write(QByteArray& out) const {
    out += toJson();
}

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
            return string() == other.string();
        case Type::Array:
            return B::elements(*this) == B::elements(other);
        case Type::Object:
            return B::members(*this) == B::members(other);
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

// The keys of parsed objects, kept for the life of the program: a key made
// from this table is a view of its text, and copying or dropping one counts
// no references. Every member of every record holds its key, so those counts
// (atomic, one per member made and one per member freed) were a large part
// of the cost of a big reply. Keys are a small, fixed vocabulary; the table
// stops taking new ones at a bound, after which keys are ordinary strings.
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

class Parser {
public:
    Parser(const char* begin, const char* end) : m_begin(begin), m_p(begin), m_end(end) {}
    ~Parser() { releaseBlock(); }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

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
        // Compact text has none: anything above a space ends it at once.
        if (m_p<m_end&& static_cast<unsigned char>(*m_p)> ' ') return;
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
                return B::fromString(std::move(s));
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

    static bool hexDigits(const char* p, uint& out) {
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = p[i];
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
        return true;
    }

    // A string of ASCII text with escapes in it, from its first character to
    // past its closing quote, decoded straight into one string. Gives false,
    // having moved nothing, for anything else (other text, or a fault that
    // the general path then reports).
    bool parseEscapedAscii(const char* runStart, QString& out) {
        const char* p = runStart;
        bool ascii = true;
        for (;;) {
            p = scanPlain(p, ascii);
            if (p >= m_end || !ascii) return false;
            if (*p == '"') break;
            if (*p != '\\' || m_end - p < 2) return false;
            p += 2;
        }
        const char* const close = p;
        QString text;
        char16_t* begin = textRoom(close - runStart);
        if (!begin) {
            text = QString(close - runStart, Qt::Uninitialized);
            begin = reinterpret_cast<char16_t*>(text.data());
        }
        char16_t* to = begin;
        for (const char* q = runStart; q < close;) {
            const char c = *q++;
            if (c != '\\') {
                *to++ = char16_t(c);
                continue;
            }
            switch (*q++) {
                case '"':
                    *to++ = u'"';
                    break;
                case '\\':
                    *to++ = u'\\';
                    break;
                case '/':
                    *to++ = u'/';
                    break;
                case 'b':
                    *to++ = u'\b';
                    break;
                case 'f':
                    *to++ = u'\f';
                    break;
                case 'n':
                    *to++ = u'\n';
                    break;
                case 'r':
                    *to++ = u'\r';
                    break;
                case 't':
                    *to++ = u'\t';
                    break;
                case 'u': {
                    // A pair of surrogates comes out as its two units, as a
                    // lone one does: the same text either way.
                    uint code = 0;
                    if (close - q < 4 || !hexDigits(q, code)) return false;
                    q += 4;
                    *to++ = char16_t(code);
                    break;
                }
                default:
                    return false;
            }
        }
        if (text.isNull()) {
            out = takeText(begin, to - begin);
        } else {
            text.truncate(to - begin);
            out = std::move(text);
        }
        m_p = close + 1;
        return true;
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

    // The first byte from `p` on that ends a plain run of string text: a
    // quote, a backslash or a control character (or `m_end`). `ascii` is
    // cleared when the run holds a byte of a multi-byte character.
    const char* scanPlain(const char* p, bool& ascii) const {
        unsigned high = 0;
#if defined(__SSE2__)
        while (m_end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i control =
                _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(0x1F)), _mm_set1_epi8(0x1F));
            const __m128i special =
                _mm_or_si128(control, _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                                   _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
            const unsigned stops = unsigned(_mm_movemask_epi8(special));
            const unsigned highBytes = unsigned(_mm_movemask_epi8(v));
            if (stops != 0) {
                const int at = __builtin_ctz(stops);
                high |= highBytes & ((1u << at) - 1);
                ascii = ascii && high == 0;
                return p + at;
            }
            high |= highBytes;
            p += 16;
        }
#endif
        while (p < m_end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) {
            high |= static_cast<unsigned char>(*p) & 0x80;
            ++p;
        }
        ascii = ascii && high == 0;
        return p;
    }

    // Plain ASCII widens straight into the string's storage.
    static QString fromAscii(const char* text, qsizetype size) {
        QString out(size, Qt::Uninitialized);
        widen(text, size, reinterpret_cast<char16_t*>(out.data()));
        return out;
    }

    static void widen(const char* text, qsizetype size, char16_t* to) {
        qsizetype i = 0;
#if defined(__SSE2__)
        for (; size - i >= 16; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                             _mm_unpacklo_epi8(v, _mm_setzero_si128()));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 8),
                             _mm_unpackhi_epi8(v, _mm_setzero_si128()));
        }
#endif
        for (; i < size; ++i) to[i] = char16_t(static_cast<unsigned char>(text[i]));
    }

    // A reply holds tens of thousands of short texts: they are laid side by
    // side in shared blocks, each text one view of its block that counts a
    // reference to it, instead of one allocation each. A block goes when its
    // last text does. Each text is followed by a terminating zero, as Qt's
    // own are; changing one that shares its block copies it first, as for
    // any shared text.
    static constexpr qsizetype kBlockUnits = 4096;
    static constexpr qsizetype kMaxBlockText = 256;

    // Room for a text of up to `size` units, or nullptr for a text to be
    // made on its own.
    char16_t* textRoom(qsizetype size) {
        if (size <= 0 || size > kMaxBlockText) return nullptr;
        if (!m_block || m_blockUsed + size + 1 > kBlockUnits) {
            releaseBlock();
            const auto [header, data] = QTypedArrayData<char16_t>::allocate(kBlockUnits);
            if (!header) return nullptr;
            m_block = header;
            m_blockData = data;
            m_blockUsed = 0;
        }
        return m_blockData + m_blockUsed;
    }

    // The first `size` units of the room last given, as a text.
    QString takeText(char16_t* room, qsizetype size) {
        room[size] = u'\0';
        m_blockUsed += size + 1;
        m_block->ref();
        return QString(QString::DataPointer(m_block, room, size));
    }

    void releaseBlock() {
        if (m_block && !m_block->deref()) QTypedArrayData<char16_t>::deallocate(m_block);
        m_block = nullptr;
    }

    bool parseString(QString& out) {
        ++m_p;  // opening quote
        const char* runStart = m_p;
        // Fast path: no escapes.
        bool ascii = true;
        m_p = scanPlain(m_p, ascii);
        if (m_p < m_end && *m_p == '"') {
            const qsizetype size = m_p - runStart;
            if (!ascii) {
                out = QString::fromUtf8(runStart, size);
            } else if (char16_t* room = textRoom(size)) {
                widen(runStart, size, room);
                out = takeText(room, size);
            } else {
                out = fromAscii(runStart, size);
            }
            ++m_p;
            return true;
        }
        if (m_p < m_end && *m_p == '\\' && parseEscapedAscii(runStart, out)) return true;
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
                    if (code >= 0xD800 && code <= 0xDBFF && m_end - m_p >= 6 && m_p[0] == '\\' &&
                        m_p[1] == 'u') {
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

    // Records in one list are alike: a list or object is given room for as
    // many entries as the last one read at the same depth had.
    // Capped, so that one long list does not make its small neighbours large.
    static qsizetype sizeHint(std::vector<qsizetype>& hints, int depth) {
        if (size_t(depth) >= hints.size()) hints.resize(size_t(depth) + 1, 0);
        return std::min<qsizetype>(hints[size_t(depth)], 256);
    }

    OrderedJson parseArray(int depth) {
        ++m_p;
        Elements elements;
        skipSpace();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
            return B::fromElements(std::move(elements));
        }
        elements.reserve(sizeHint(m_arrayHints, depth));
        for (;;) {
            skipSpace();
            elements.append(parseValue(depth + 1));
            if (m_failed) return {};
            skipSpace();
            if (m_p < m_end && *m_p == ',') {
                ++m_p;
                continue;
            }
            if (m_p < m_end && *m_p == ']') {
                ++m_p;
                m_arrayHints[size_t(depth)] = elements.size();
                return B::fromElements(std::move(elements));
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
        bool ascii = true;
        const char* q = scanPlain(start, ascii);
        if (q >= m_end || *q != '"' || depth >= kKeyDepths || index >= kKeysPerObject)
            return parseString(out);
        if (m_keys.empty()) m_keys.resize(kKeyDepths * kKeysPerObject);
        KeySlot& slot = m_keys[size_t(depth * kKeysPerObject + index)];
        const QByteArrayView bytes(start, q - start);
        if (slot.bytes.size() != bytes.size() ||
            (!bytes.isEmpty() &&
             std::memcmp(slot.bytes.constData(), bytes.data(), size_t(bytes.size())) != 0)) {
            slot.bytes = bytes.toByteArray();
            slot.key = ascii ? lastingKey(bytes) : QString::fromUtf8(bytes);
        }
        out = QString(slot.key);  // shares the slot's text
        m_p = q + 1;
        return true;
    }

    OrderedJson parseObject(int depth) {
        ++m_p;
        qsizetype index = 0;
        Members members;
        quint64 keyBits = 0;
        skipSpace();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
            return B::fromMembers(std::move(members), 0);
        }
        members.reserve(sizeHint(m_objectHints, depth));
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
            addMember(members, keyBits, std::move(key), std::move(value));
            skipSpace();
            if (m_p < m_end && *m_p == ',') {
                ++m_p;
                continue;
            }
            if (m_p < m_end && *m_p == '}') {
                ++m_p;
                m_objectHints[size_t(depth)] = members.size();
                return B::fromMembers(std::move(members), keyBits);
            }
            fail("Expected ',' or '}'");
            return {};
        }
    }

    // A repeated key keeps its last value, in the place of its first.
    static void addMember(Members& members, quint64& keyBits, QString&& key, OrderedJson&& value) {
        const quint64 bit = keyBit(key);
        if (keyBits & bit) {
            for (auto& member : members) {
                if (sameKey(member.first, key)) {
                    member.second = std::move(value);
                    return;
                }
            }
        }
        members.emplaceBack(std::move(key), std::move(value));
        keyBits |= bit;
    }

    static QString lastingKey(QByteArrayView ascii) {
        return LastingKeys::get(ascii);
    }

    struct KeySlot {
        QByteArray bytes;
        QString key;
    };
    static constexpr int kKeyDepths = 8;
    static constexpr int kKeysPerObject = 48;
    std::vector<KeySlot> m_keys;
    std::vector<qsizetype> m_arrayHints;
    std::vector<qsizetype> m_objectHints;

    QTypedArrayData<char16_t>* m_block = nullptr;
    char16_t* m_blockData = nullptr;
    qsizetype m_blockUsed = 0;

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
