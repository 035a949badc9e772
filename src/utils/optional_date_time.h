#pragma once

#include <optional>

#include "utils/date_time.h"

// An optional DateTime in the room of one DateTime (24 bytes; std::optional
// takes 32): absence is a kind no DateTime has. Products carry three of them
// (expiry, creation, last change), and a shop's catalogue a hundred thousand
// products.
//
// Offers the part of std::optional's interface the models use, read-only
// (replaced by assignment), and converts both ways with std::optional<DateTime>.
class OptionalDateTime {
public:
    using value_type = DateTime;

    OptionalDateTime() noexcept { m_value.m_kind = kAbsent; }
    OptionalDateTime(std::nullopt_t) noexcept : OptionalDateTime() {}
    OptionalDateTime(const DateTime& value) noexcept : m_value(value) {}
    OptionalDateTime(const std::optional<DateTime>& other) noexcept : OptionalDateTime() {
        if (other) m_value = *other;
    }

    operator std::optional<DateTime>() const {
        return has_value() ? std::optional<DateTime>(m_value) : std::nullopt;
    }

    bool has_value() const noexcept { return m_value.m_kind != kAbsent; }
    explicit operator bool() const noexcept { return has_value(); }

    const DateTime& operator*() const noexcept { return m_value; }
    const DateTime* operator->() const noexcept { return &m_value; }
    const DateTime& value() const {
        if (!has_value()) throw std::bad_optional_access();
        return m_value;
    }
    DateTime value_or(const DateTime& fallback) const { return has_value() ? m_value : fallback; }

    void reset() noexcept { *this = OptionalDateTime(); }

    // Instants compare, as DateTime's own comparison does.
    friend bool operator==(const OptionalDateTime& a, const OptionalDateTime& b) {
        return a.has_value() == b.has_value() && (!a.has_value() || a.m_value == b.m_value);
    }
    friend bool operator==(const OptionalDateTime& a, std::nullopt_t) noexcept {
        return !a.has_value();
    }
    friend bool operator==(const OptionalDateTime& a, const std::optional<DateTime>& b) {
        return a == OptionalDateTime(b);
    }
    friend bool operator==(const OptionalDateTime& a, const DateTime& b) {
        return a.has_value() && a.m_value == b;
    }

private:
    static constexpr DateTime::Kind kAbsent = DateTime::Kind(-1);

    DateTime m_value;
};

static_assert(sizeof(OptionalDateTime) == sizeof(DateTime));
