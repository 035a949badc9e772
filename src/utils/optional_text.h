#pragma once

#include <QString>
#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

// An optional text in the room of one QString (24 bytes; std::optional<QString>
// takes 32). A shop's catalogue holds a hundred thousand products with eight
// optional texts each, so the flag's padding alone came to 6 MB.
//
// Absence is the null QString; a present text is never null (a null one given
// as a value is kept as the non-null empty text, which allocates nothing), so
// "present but empty" stays apart from "absent" as it does in std::optional.
// The value can be read but not changed in place: changing a QString in place
// can make it null (clear()), which would turn it into an absent value without
// anyone asking. It is replaced by assignment instead.
//
// Offers the part of std::optional's interface the models use, and converts
// both ways with std::optional<QString>.
class OptionalText {
public:
    using value_type = QString;

    OptionalText() noexcept = default;
    OptionalText(std::nullopt_t) noexcept {}
    OptionalText(const std::optional<QString>& other) : m_text(other ? present(*other) : QString()) {}
    OptionalText(std::optional<QString>&& other)
        : m_text(other ? present(std::move(*other)) : QString()) {}
    template <typename U>
        requires(std::is_constructible_v<QString, U &&> &&
                 !std::is_same_v<std::remove_cvref_t<U>, OptionalText> &&
                 !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
                 !std::is_same_v<std::remove_cvref_t<U>, std::optional<QString>>)
    OptionalText(U&& value) : m_text(present(QString(std::forward<U>(value)))) {}

    operator std::optional<QString>() const {
        return has_value() ? std::optional<QString>(m_text) : std::nullopt;
    }

    bool has_value() const noexcept { return !m_text.isNull(); }
    explicit operator bool() const noexcept { return has_value(); }

    const QString& operator*() const noexcept { return m_text; }
    const QString* operator->() const noexcept { return &m_text; }
    const QString& value() const {
        if (!has_value()) throw std::bad_optional_access();
        return m_text;
    }
    template <typename U>
    QString value_or(U&& fallback) const {
        return has_value() ? m_text : QString(std::forward<U>(fallback));
    }

    void reset() noexcept { m_text = QString(); }
    template <typename... Args>
    const QString& emplace(Args&&... args) {
        m_text = present(QString(std::forward<Args>(args)...));
        return m_text;
    }

    friend bool operator==(const OptionalText& a, const OptionalText& b) {
        // QString counts the null and the empty text equal: absence must not.
        return a.has_value() == b.has_value() && a.m_text == b.m_text;
    }
    friend bool operator==(const OptionalText& a, std::nullopt_t) noexcept { return !a.has_value(); }
    friend bool operator==(const OptionalText& a, const std::optional<QString>& b) {
        return a == OptionalText(b);
    }
    template <typename U>
        requires(!std::is_same_v<std::remove_cvref_t<U>, OptionalText> &&
                 !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
                 !std::is_same_v<std::remove_cvref_t<U>, std::optional<QString>> &&
                 requires(const QString& s, const U& u) {
                     { s == u } -> std::convertible_to<bool>;
                 })
    friend bool operator==(const OptionalText& a, const U& b) {
        return a.has_value() && a.m_text == b;
    }

private:
    static QString present(QString text) {
        if (text.isNull()) return QString(QLatin1StringView("", qsizetype(0)));
        return text;
    }

    QString m_text;
};

static_assert(sizeof(OptionalText) == sizeof(QString));
