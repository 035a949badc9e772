// JSON text out of OrderedJson values: the writer and the number format.
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

#include "utils/format_exception.h"
#include "utils/json_text_writer.h"
#include "utils/ordered_json.h"
#include "utils/ordered_json_p.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace ordered_json_detail;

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

// The text form of a number JSON has no literal for.
const char* nonFiniteText(double value) {
    if (std::isnan(value)) return "NaN";
    return value > 0 ? "Infinity" : "-Infinity";
}

// Shortest text that reads back as `value`, always with a fraction or an
// exponent; `buf` holds at least 64 characters. Returns the length. A
// number that is not finite has no JSON text: the callers decide.
qsizetype writeDouble(double value, char* buf) {
    Q_ASSERT(std::isfinite(value));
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

}  // namespace

JsonTextWriter::JsonTextWriter() = default;
JsonTextWriter::~JsonTextWriter() = default;

QByteArray JsonTextWriter::take() {
    m_buffer.truncate(m_length);
    m_length = 0;
    return std::move(m_buffer);
}

void JsonTextWriter::integer(qint64 value) {
    char* out = reserve(24);
    m_length += std::to_chars(out, out + 24, value).ptr - out;
}

void JsonTextWriter::real(double value) {
    // JSON has no literal for these, and null (or any other stand-in) would
    // send the backend another value than the one held: refused.
    if (!std::isfinite(value))
        throw FormatException(QStringLiteral("o número %1 não pode ser escrito em JSON")
                                  .arg(QLatin1String(nonFiniteText(value))));
    m_length += writeDouble(value, reserve(64));
}

void JsonTextWriter::value(const OrderedJson& v) {
    switch (v.type()) {
        case OrderedJson::Type::Null:
            null();
            break;
        case OrderedJson::Type::Bool:
            boolean(v.toBool());
            break;
        case OrderedJson::Type::Integer:
            integer(v.toInteger());
            break;
        case OrderedJson::Type::Double:
            real(v.toDouble());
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

void JsonTextWriter::quoted(const QString& text) {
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
            const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xFF80))),
                                                  _mm_setzero_si128());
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
                    // A lone surrogate: the slower way, which keeps it.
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
    }
    *p++ = '"';
    m_length += p - out;
}

void JsonTextWriter::key(const QString& text) {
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

char* JsonTextWriter::ascii(char* p, char c) {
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

// A text holding a surrogate without its other half, which has no UTF-8
// form: Qt encodes the runs between such units, and each lone one goes out as
// the escape it was read from ("\\ude00"), so that the text reads back the
// same instead of with "?" in its place.
void JsonTextWriter::quotedThroughQt(const QString& text) {
    static const char hex[] = "0123456789abcdef";
    char* out = reserve(text.size() * 6 + 2);
    char* p = out;
    *p++ = '"';
    const QStringView all(text);
    qsizetype run = 0;
    auto flush = [&](qsizetype end) {
        const QByteArray utf8 = all.sliced(run, end - run).toUtf8();
        for (const char c : utf8) p = ascii(p, c);
    };
    for (qsizetype i = 0; i < all.size(); ++i) {
        const char16_t c = all[i].unicode();
        if (c < 0xD800 || c > 0xDFFF) continue;
        if (c < 0xDC00 && i + 1 < all.size() && all[i + 1].unicode() >= 0xDC00 &&
            all[i + 1].unicode() <= 0xDFFF) {
            ++i;  // a whole pair
            continue;
        }
        flush(i);
        *p++ = '\\';
        *p++ = 'u';
        *p++ = hex[(c >> 12) & 0xF];
        *p++ = hex[(c >> 8) & 0xF];
        *p++ = hex[(c >> 4) & 0xF];
        *p++ = hex[c & 0xF];
        run = i + 1;
    }
    flush(all.size());
    *p++ = '"';
    m_length += p - out;
}

QByteArray OrderedJson::toJson() const {
    JsonTextWriter writer;
    writer.value(*this);
    return writer.take();
}

void OrderedJson::write(QByteArray& out) const {
    out += toJson();
}

namespace json_text {

QByteArray formatDouble(double value) {
    if (!std::isfinite(value)) return QByteArray(nonFiniteText(value));
    char buf[64];
    return QByteArray(buf, writeDouble(value, buf));
}

void appendQuoted(QByteArray& out, const QString& text) {
    JsonTextWriter writer;
    writer.quoted(text);
    out += writer.take();
}

}  // namespace json_text
