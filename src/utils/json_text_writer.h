#pragma once

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

class OrderedJson;

// Compact JSON text written into one growing buffer. OrderedJson::toJson
// writes through it; a record written often and in bulk (a list of products)
// can write its fields straight from its own members with it, in the same
// form, without building OrderedJson values first. Most of a large text's
// cost is small appends, so they go straight into memory reserved ahead.
class JsonTextWriter {
public:
    JsonTextWriter();
    ~JsonTextWriter();
    JsonTextWriter(const JsonTextWriter&) = delete;
    JsonTextWriter& operator=(const JsonTextWriter&) = delete;

    // The text written so far; the writer starts empty again.
    QByteArray take();
    // Bytes written so far.
    qsizetype size() const { return m_length; }

    void value(const OrderedJson& v);
    // A string value, escaped and encoded as UTF-8.
    void quoted(const QString& text);
    // An object's key: as quoted(), with the encoded form of a key seen
    // before (the same stored text) taken from a small table.
    void key(const QString& text);
    void integer(qint64 value);
    // Shortest text that reads back as `value`, always with a fraction or an
    // exponent ("25.0", "0.1", "1e+21"); FormatException when not finite.
    void real(double value);
    void boolean(bool value) { value ? raw("true", 4) : raw("false", 5); }
    void null() { raw("null", 4); }
    // Text that is JSON already: punctuation, or keys that need no escape
    // written together with their punctuation ("{\"id\":").
    template <size_t N>
    void literal(const char (&text)[N]) {
        raw(text, qsizetype(N - 1));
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
    // Room for `extra` more bytes; where they go.
    char* reserve(qsizetype extra) {
        if (m_length + extra > m_buffer.size())
            m_buffer.resize(std::max<qsizetype>(m_buffer.size() * 2, m_length + extra + 256));
        return m_buffer.data() + m_length;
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

    // One byte of UTF-8 below 0x80, escaped as JSON needs.
    static char* ascii(char* p, char c);
    void quotedThroughQt(const QString& text);

    QByteArray m_buffer;
    qsizetype m_length = 0;
    std::unique_ptr<std::array<KeyEntry, kKeyEntries>> m_keys;
    int m_keysWritten = 0;
};
