// Reading JSON text into OrderedJson values.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <vector>

#include "utils/json_key_table.h"
#include "utils/ordered_json.h"
#include "utils/ordered_json_p.h"
#include "utils/text_blocks.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace ordered_json_detail;
using B = OrderedJsonBuilder;

namespace {

// Four hex digits of a \u escape; `p` holds at least four characters.
bool readHex4(const char* p, uint& out) {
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

// A number whose value lies beyond what a double holds: its sign and whether
// it is too large (rather than too close to zero) follow from where its
// first significant digit stands and its exponent. Written as valid JSON.
double outOfRange(const char* begin, const char* end) {
    // Each digit shifts the value four bits left, so "00e9" gives 0xE9. A character that is not a
    // hex digit returns false at once, leaving `out` partly filled; callers then discard it.
    const char* p = begin;
    const bool negative = *p == '-';
    if (negative) ++p;
    // The power of ten of the first significant digit.
    long long leading = 0;
    bool seen = false;
    long long intDigits = 0;
    // Leading zeros are skipped: intDigits counts digits from the first nonzero one, so "00123"
    // counts 3 and the leading digit stands at power 2.
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        if (!seen && *p != '0') seen = true;
        if (seen) ++intDigits;
    }
    if (seen) leading = intDigits - 1;
    // The fraction matters only when the integer part was all zeros. Each zero before the first
    // nonzero digit lowers its power by one, so ".05" gives -2.
    if (p < end && *p == '.') {
        ++p;
        long long zeros = 0;
        for (; p < end && *p >= '0' && *p <= '9'; ++p) {
            if (seen) continue;
            if (*p == '0') {
                ++zeros;
            } else {
                seen = true;
                leading = -(zeros + 1);
            }
        }
    }
    long long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool down = p < end && *p == '-';
        if (p < end && (*p == '+' || *p == '-')) ++p;
        for (; p < end && *p >= '0' && *p <= '9'; ++p)
            exponent = std::min<long long>(exponent * 10 + (*p - '0'), 1'000'000'000'000LL);
        if (down) exponent = -exponent;
    }
    // An all-zero mantissa never counts as too large, so it comes out as a signed zero.
    const bool tooLarge = seen && leading + exponent > 0;
    const double magnitude = tooLarge ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
}

// Reads one text by recursive descent over the bytes [m_begin, m_end). m_p is the shared read
// position that every method moves forward. The key slots, size hints and text blocks carry over
// from one record to the next within that one text.
class Parser {
public:
    // Without a sink, m_sink stays null and every list is kept.
    Parser(const char* begin, const char* end) : m_begin(begin), m_p(begin), m_end(end) {}
    Parser(const char* begin, const char* end, QLatin1StringView listKey, OrderedJsonListSink* sink)
        : m_listKey(listKey), m_sink(sink), m_begin(begin), m_p(begin), m_end(end) {}
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // A failure inside parseValue keeps its own message, because fail records only the first one.
    // Text left over after the value fails at its first character. The value returned on failure
    // is dropped by finish.
    OrderedJson parseDocument() {
        skipSpace();
        OrderedJson v = parseValue(0);
        skipSpace();
        if (!m_failed && m_p != m_end) fail("Unexpected character");
        return v;
    }

    bool failed() const { return m_failed; }
    int listsHandedOut() const { return m_listsHandedOut; }
    QString error() const { return m_error; }

private:
    // Positions are 1-based byte offsets, not character counts. With "[1,]" the failure at ']'
    // reads "at character 4".
    void fail(const char* what) {
        if (m_failed) return;
        m_failed = true;
        m_error = QStringLiteral("FormatException: %1 (at character %2)")
                      .arg(QString::fromLatin1(what))
                      .arg(m_p - m_begin + 1);
    }

    // Only the four JSON whitespace bytes are skipped. Any other byte at or below a space stops
    // the loop, and the caller then fails on it.
    void skipSpace() {
        // Compact text has none: anything above a space ends it at once.
        if (m_p<m_end&& static_cast<unsigned char>(*m_p)> ' ') return;
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r')) ++m_p;
    }

    // m_p moves only on a full match. "tru" at the end of text leaves m_p at 't', so the failure
    // points there.
    bool literal(const char* word) {
        const char* q = m_p;
        for (; *word; ++word, ++q)
            if (q >= m_end || *q != *word) return false;
        m_p = q;
        return true;
    }

    // Top level is depth 0; any value deeper than 512 fails, which bounds the recursion on hostile
    // nesting.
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

    // The text is checked against the JSON number grammar first; from_chars then converts only the
    // exact span [start, m_p).
    OrderedJson parseNumber() {
        const char* start = m_p;
        bool real = false;
        if (*m_p == '-') ++m_p;
        if (m_p >= m_end || !(*m_p >= '0' && *m_p <= '9')) {
            fail("Invalid number");
            return {};
        }
        // A leading 0 takes no further digits. In "012" the number ends after the 0, and the
        // caller then fails at the 1.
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
        // Without a fraction or exponent the text is an integer: "-0" gives integer 0. A value
        // past qint64, such as 20 nines, fails from_chars here and is read as a double below.
        if (!real) {
            qint64 n = 0;
            auto res = std::from_chars(start, m_p, n);
            if (res.ec == std::errc() && res.ptr == m_p) return OrderedJson(n);
        }
        // An integer beyond 64 bits is read as a real; a value beyond the
        // reals is read as infinity (or zero, when it is too small), never
        // as a plain 0 that would pass for a real price.
        double d = 0;
        auto res = std::from_chars(start, m_p, d);
        // For example "1e400" comes back as infinity and "1e-400" as 0.
        if (res.ec == std::errc::result_out_of_range) return OrderedJson(outOfRange(start, m_p));
        if (res.ec != std::errc()) {
            fail("Invalid number");
            return {};
        }
        return OrderedJson(d);
    }

    // A code at or above 0x10000 comes only from a combined surrogate pair and is written as two
    // UTF-16 units. Anything lower, a lone surrogate included, is one unit.
    static void appendUtf16(QString& out, uint code) {
        if (code >= 0x10000) {
            const char32_t c = code;
            out.append(QString::fromUcs4(&c, 1));
        } else {
            out.append(QChar(char16_t(code)));
        }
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
        // The raw byte count is an upper bound on the output length, since every escape shrinks:
        // "a\tb" is 4 bytes and decodes to 3 units. Only `to - begin` units are kept.
        char16_t* begin = m_texts.room(close - runStart);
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
                    if (close - q < 4 || !readHex4(q, code)) return false;
                    q += 4;
                    *to++ = char16_t(code);
                    break;
                }
                default:
                    return false;
            }
        }
        // A null `text` means the units were written into m_texts room rather than a string of
        // their own.
        if (text.isNull()) {
            out = m_texts.take(begin, to - begin);
        } else {
            text.truncate(to - begin);
            out = std::move(text);
        }
        // m_p moves only on success, past the closing quote.
        m_p = close + 1;
        return true;
    }

    // Four hex digits at the read position, which moves past them.
    bool hex4(uint& out) {
        // Fails without moving m_p when fewer than four characters remain.
        if (m_end - m_p < 4 || !readHex4(m_p, out)) return false;
        m_p += 4;
        return true;
    }

    // The first byte from `p` on that ends a plain run of string text: a
    // quote, a backslash or a control character (or `m_end`). `ascii` is
    // cleared when the run holds a byte of a multi-byte character.
    const char* scanPlain(const char* p, bool& ascii) const {
        // Collects the high bit of every byte passed, to tell whether the run is ASCII.
        unsigned high = 0;
#if defined(__SSE2__)
        while (m_end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            // Unsigned max(v, 0x1F) equals 0x1F exactly when v is at or below 0x1F, which marks
            // every control byte in one compare.
            const __m128i control =
                _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(0x1F)), _mm_set1_epi8(0x1F));
            const __m128i special =
                _mm_or_si128(control, _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                                   _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
            const unsigned stops = unsigned(_mm_movemask_epi8(special));
            const unsigned highBytes = unsigned(_mm_movemask_epi8(v));
            if (stops != 0) {
                // `at` is the index of the first stop byte. Only high bits before it count: stops
                // 0b100 gives at 2 and mask 0b11.
                const int at = __builtin_ctz(stops);
                high |= highBytes & ((1u << at) - 1);
                ascii = ascii && high == 0;
                return p + at;
            }
            high |= highBytes;
            p += 16;
        }
#endif
        // Handles the tail shorter than 16 bytes, or the whole run without SSE2.
        while (p < m_end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) {
            high |= static_cast<unsigned char>(*p) & 0x80;
            ++p;
        }
        // Ands into the caller's flag, so parseEscapedAscii can scan several runs and still learn
        // whether any of them held a non-ASCII byte.
        ascii = ascii && high == 0;
        return p;
    }

    // Plain ASCII widens straight into the string's storage.
    static QString fromAscii(const char* text, qsizetype size) {
        QString out(size, Qt::Uninitialized);
        widen(text, size, reinterpret_cast<char16_t*>(out.data()));
        return out;
    }

    // Interleaving each byte with a zero byte gives its UTF-16 unit in x86's little-endian order:
    // 16 bytes become two stores of 8 units.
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

    // A reply holds tens of thousands of short texts: they share blocks
    // (see TextBlocks) instead of one allocation each.
    static constexpr qsizetype kBlockUnits = 4096;
    static constexpr qsizetype kMaxBlockText = 256;

    // Fast path: a run that ends at a quote needs no decoding. ASCII is widened into m_texts room
    // when that gives any, else into its own string. Other text goes through UTF-8 decoding.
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
            } else if (char16_t* room = m_texts.room(size)) {
                widen(runStart, size, room);
                out = m_texts.take(room, size);
            } else {
                out = fromAscii(runStart, size);
            }
            ++m_p;
            return true;
        }
        // ASCII with escapes tries the one-pass decoder first. When it declines, m_p is still at
        // the backslash, and the general path below starts from there with the plain run already
        // read.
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
            // Raw control bytes are not allowed inside JSON strings.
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
                    // Steps back so the failure position points at the unknown escape letter, not
                    // past it.
                    --m_p;
                    fail("Invalid escape");
                    return false;
            }
        }
        // Reached at end of text, including a backslash as the last byte.
        fail("Unterminated string");
        return false;
    }

    // Records in one list are alike: a list or object is given room for as
    // many entries as the last one read at the same depth had.
    // Capped, so that one long list does not make its small neighbours large.
    static qsizetype sizeHint(std::vector<qsizetype>& hints, int depth) {
        // Grows the vector to cover `depth`. parseArray and parseObject later write their final
        // size at that index without a check, which relies on this call having been made.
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
                // Only a completed, non-empty list updates its depth's hint: an empty one returns
                // before sizeHint, and a failed one returns early.
                m_arrayHints[size_t(depth)] = elements.size();
                return B::fromElements(std::move(elements));
            }
            fail("Expected ',' or ']'");
            return {};
        }
    }

    // A list whose elements go to the sink one by one; it reads as empty.
    OrderedJson handOutArray(int depth) {
        // Counted as soon as the list opens, even if it is empty or fails later.
        ++m_p;
        ++m_listsHandedOut;
        skipSpace();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
            return B::fromElements(Elements());
        }
        for (;;) {
            skipSpace();
            const char* start = m_p;
            {
                // The element lives only in this block: it is destroyed right after the sink sees
                // it, so no decoded record outlives its turn.
                const OrderedJson element = parseValue(depth + 1);
                if (m_failed) return {};
                // The byte length runs from the element's first byte to just after its last one,
                // without the whitespace around it.
                m_sink->element(element, m_p - start);
            }
            skipSpace();
            if (m_p < m_end && *m_p == ',') {
                ++m_p;
                continue;
            }
            if (m_p < m_end && *m_p == ']') {
                ++m_p;
                return B::fromElements(Elements());
            }
            fail("Expected ',' or ']'");
            return {};
        }
    }

    // Lists of records repeat the same keys in the same places: the key at a
    // given depth and position is kept and shared with the next object that
    // has the same bytes there, instead of decoding a new copy of it.
    bool parseKey(int depth, qsizetype index, QString& out) {
        // A key with an escape, a control byte, or a position beyond 8 depths or 48 keys goes
        // through parseString with m_p still at the opening quote.
        const char* start = m_p + 1;
        bool ascii = true;
        const char* q = scanPlain(start, ascii);
        if (q >= m_end || *q != '"' || depth >= kKeyDepths || index >= kKeysPerObject)
            return parseString(out);
        // The 8 × 48 = 384 slots are allocated only when the first object is read.
        if (m_keys.empty()) m_keys.resize(kKeyDepths * kKeysPerObject);
        KeySlot& slot = m_keys[size_t(depth * kKeysPerObject + index)];
        const QByteArrayView bytes(start, q - start);
        // Slot (depth, index) keeps the raw bytes of the last key read there. A different key
        // replaces both the bytes and the decoded text; the same bytes reuse the stored key
        // without decoding.
        if (slot.bytes.size() != bytes.size() ||
            (!bytes.isEmpty() &&
             std::memcmp(slot.bytes.constData(), bytes.data(), size_t(bytes.size())) != 0)) {
            slot.bytes = bytes.toByteArray();
            slot.key = ascii ? lastingKey(bytes) : QString::fromUtf8(bytes);
        }
        // The next key at this position reuses the same slot, replacing or keeping its text; this
        // copy is what goes into the object.
        out = QString(slot.key);  // shares the slot's text
        m_p = q + 1;
        return true;
    }

    // `index` counts every key read in this object, duplicates included, so it picks the key slot
    // by position in the text.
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
            // Only members of the top-level object (depth 0) whose value opens a list and whose
            // key equals m_listKey are handed out. A repeated such key hands out each of its
            // lists.
            OrderedJson value =
                depth == 0 && m_sink && m_p < m_end && *m_p == '[' && key == m_listKey
                    ? handOutArray(depth + 1)
                    : parseValue(depth + 1);
            if (m_failed) return {};
            addMember(members, keyBits, std::move(key), std::move(value));
            skipSpace();
            if (m_p < m_end && *m_p == ',') {
                ++m_p;
                continue;
            }
            if (m_p < m_end && *m_p == '}') {
                ++m_p;
                // Members, not keys read, set the hint: {"a":1,"a":2} records 1.
                m_objectHints[size_t(depth)] = members.size();
                return B::fromMembers(std::move(members), keyBits);
            }
            fail("Expected ',' or '}'");
            return {};
        }
    }

    // A repeated key keeps its last value, in the place of its first.
    static void addMember(Members& members, quint64& keyBits, QString&& key, OrderedJson&& value) {
        // A clear bit proves the key is new and skips the search. A set bit may come from a
        // different key with the same bit; then the search finds no equal key and the member is
        // appended. Example: {"a":1,"b":2,"a":3} gives a:3 first, then b:2.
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
        return json_keys::lasting(ascii);
    }

    // What parseKey remembers per position: the key's raw text and its decoded form.
    struct KeySlot {
        QByteArray bytes;
        QString key;
    };
    static constexpr int kKeyDepths = 8;
    static constexpr int kKeysPerObject = 48;
    std::vector<KeySlot> m_keys;
    std::vector<qsizetype> m_arrayHints;
    std::vector<qsizetype> m_objectHints;

    QLatin1StringView m_listKey;
    OrderedJsonListSink* m_sink = nullptr;
    int m_listsHandedOut = 0;

    TextBlocks m_texts{kBlockUnits, kMaxBlockText};

    // Start of the text, kept only to give failure positions.
    const char* m_begin;
    const char* m_p;
    const char* m_end;
    bool m_failed = false;
    QString m_error;
};

}  // namespace

namespace {

// Whatever value was read, a failure returns null and copies out the first failure text; success
// clears `error`.
OrderedJson finish(Parser& parser, QString* error) {
    OrderedJson value = parser.parseDocument();
    if (parser.failed()) {
        if (error) *error = parser.error();
        return OrderedJson();
    }
    if (error) error->clear();
    return value;
}

}  // namespace

OrderedJson OrderedJson::parse(const QByteArray& text, QString* error) {
    Parser parser(text.constData(), text.constData() + text.size());
    return finish(parser, error);
}

// `lists` is set even after a failure, to the number of lists opened before it.
OrderedJson OrderedJson::parse(const QByteArray& text, QLatin1StringView listKey,
                               OrderedJsonListSink& sink, QString* error, int* lists) {
    Parser parser(text.constData(), text.constData() + text.size(), listKey, &sink);
    OrderedJson value = finish(parser, error);
    if (lists) *lists = parser.listsHandedOut();
    return value;
}
