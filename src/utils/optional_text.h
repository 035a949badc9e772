#pragma once

#include <QString>
#include <concepts>
#include <cstddef>
#include <limits>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

// An optional text in 16 bytes (a QString takes 24, std::optional<QString>
// 32). A shop's catalogue holds a hundred thousand products with eight
// optional texts each: 6 MB less than as QStrings.
//
// It holds what a QString holds, packed: the text's shared allocation, the
// place of the text in it (texts of a reply share one allocation) and its
// length. Reading gives a QString that shares the same characters, so the
// value is read by value (operator* and value() return a QString, `->` works
// on such a copy) and never changed in place; it is replaced by assignment.
//
// Absence is apart from every text: a present text is never null (a null one
// given as a value is kept as the empty text), so "present but empty" stays
// apart from "absent" as it does in std::optional.
//
// Offers the part of std::optional's interface the models use, and converts
// both ways with std::optional<QString>. A text must be shorter than 2^31
// characters (std::length_error otherwise).
class OptionalText {
public:
    using value_type = QString;

    // What `->` gives: a copy of the text that lives for the expression.
    class Arrow {
    public:
        explicit Arrow(QString text) : m_text(std::move(text)) {}
        const QString* operator->() const noexcept { return &m_text; }

    private:
        QString m_text;
    };

    OptionalText() noexcept = default;
    OptionalText(std::nullopt_t) noexcept {}
    OptionalText(const std::optional<QString>& other) {
        if (other) adopt(*other);
    }
    OptionalText(std::optional<QString>&& other) {
        if (other) adopt(*other);
    }
    template <typename U>
    requires(std::is_constructible_v<QString, U&&> &&
             !std::is_same_v<std::remove_cvref_t<U>, OptionalText> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::optional<QString>>)
        OptionalText(U&& value) {
        adopt(QString(std::forward<U>(value)));
    }
    OptionalText(const OptionalText& other) noexcept
        : m_data(other.m_data), m_offset(other.m_offset), m_size(other.m_size) {
        if (shared()) header()->ref();
    }
    OptionalText(OptionalText&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)),
          m_offset(std::exchange(other.m_offset, kAbsent)),
          m_size(std::exchange(other.m_size, 0)) {}
    OptionalText& operator=(const OptionalText& other) noexcept {
        OptionalText copy(other);
        swap(copy);
        return *this;
    }
    OptionalText& operator=(OptionalText&& other) noexcept {
        OptionalText moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~OptionalText() { release(); }

    operator std::optional<QString>() const {
        return has_value() ? std::optional<QString>(text()) : std::nullopt;
    }

    bool has_value() const noexcept { return m_offset != kAbsent; }
    explicit operator bool() const noexcept { return has_value(); }

    // The text (the null QString when absent).
    QString operator*() const { return text(); }
    Arrow operator->() const { return Arrow(text()); }
    QString value() const {
        if (!has_value()) throw std::bad_optional_access();
        return text();
    }
    template <typename U>
    QString value_or(U&& fallback) const {
        return has_value() ? text() : QString(std::forward<U>(fallback));
    }

    void reset() noexcept { OptionalText().swap(*this); }
    template <typename... Args>
    QString emplace(Args&&... args) {
        *this = OptionalText(QString(std::forward<Args>(args)...));
        return text();
    }

    friend bool operator==(const OptionalText& a, const OptionalText& b) noexcept {
        // QString counts the null and the empty text equal: absence must not.
        return a.has_value() == b.has_value() && a.view() == b.view();
    }
    friend bool operator==(const OptionalText& a, std::nullopt_t) noexcept {
        return !a.has_value();
    }
    friend bool operator==(const OptionalText& a, const std::optional<QString>& b) {
        return a == OptionalText(b);
    }
    template <typename U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, OptionalText> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::optional<QString>> &&
             requires(const QString& s, const U& u) {
                 { s == u } -> std::convertible_to<bool>;
             }) friend bool
    operator==(const OptionalText& a, const U& b) {
        return a.has_value() && a.text() == b;
    }

private:
    using Header = QTypedArrayData<char16_t>;
    // m_offset when absent; when the text's characters are not counted (a
    // literal, the empty text), m_data points at them.
    static constexpr qint32 kAbsent = -1;
    static constexpr qint32 kUncounted = -2;

    bool shared() const noexcept { return m_offset >= 0; }
    Header* header() const noexcept { return static_cast<Header*>(m_data); }
    const char16_t* characters() const noexcept {
        if (shared())
            return reinterpret_cast<const char16_t*>(static_cast<const char*>(m_data) + m_offset);
        return static_cast<const char16_t*>(m_data);
    }
    QStringView view() const noexcept { return QStringView(characters(), m_size); }
    QString text() const {
        if (!has_value()) return QString();
        if (shared()) header()->ref();
        return QString(QString::DataPointer(shared() ? header() : nullptr,
                                            const_cast<char16_t*>(characters()), m_size));
    }
    // Takes a reference to `value`'s characters; a null text becomes the empty one.
    void adopt(const QString& value) {
        if (value.size() > std::numeric_limits<qint32>::max())
            throw std::length_error("OptionalText");
        QString::DataPointer held = value.data_ptr();  // counts a reference
        static const char16_t kEmpty[1] = {u'\0'};
        m_size = qint32(held.size);
        if (Header* d = held.d_ptr()) {
            const std::ptrdiff_t offset =
                reinterpret_cast<const char*>(held.data()) - reinterpret_cast<const char*>(d);
            if (offset < 0 || offset > std::numeric_limits<qint32>::max()) {
                adopt(QString(value.constData(),
                              value.size()));  // a copy has its characters at the start
                return;
            }
            m_data = d;
            m_offset = qint32(offset);
            held.d_ptr()->ref();  // kept beyond `held`
        } else {
            m_data = const_cast<char16_t*>(held.data() ? held.data() : kEmpty);
            m_offset = kUncounted;
        }
    }
    void release() noexcept {
        if (shared() && !header()->deref()) Header::deallocate(header());
    }
    void swap(OptionalText& other) noexcept {
        std::swap(m_data, other.m_data);
        std::swap(m_offset, other.m_offset);
        std::swap(m_size, other.m_size);
    }

    void* m_data = nullptr;
    qint32 m_offset = kAbsent;
    qint32 m_size = 0;
};

static_assert(sizeof(OptionalText) == 16);
