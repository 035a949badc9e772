#pragma once

#include <QString>
#include <optional>

#include "utils/date_time.h"

class OrderedJson;

// The signed-in user as the backend describes it. Never written back; the
// session keeps nine of its fields in the preference store and rebuilds a
// User from them, leaving the others empty.
struct User {
    std::optional<qint64> id{};
    QString name{};
    QString email{};
    QString userType{};  // the role: "owner", "admin", "manager", ... "super_admin"
    std::optional<QString> photoPath{};
    bool isActive = false;
    std::optional<qint64> companyId{};
    std::optional<QString> companyName{};
    std::optional<QString> companyTradeName{};
    std::optional<QString> subdomain{};
    std::optional<QString> planType{};
    std::optional<DateTime> createdAt{};
    std::optional<DateTime> updatedAt{};

    // Throws JsonTypeError when "name", "email" or "user_type" is missing or
    // not a text, or a text key (the password's included) holds another kind;
    // throws JsonTypeError or FormatException when a timestamp is present but
    // not a date-time text. An unreadable id or company id is just absent.
    static User fromMap(const OrderedJson& map);

    // A whole number as is, a text holding one parsed; anything else (5.0,
    // true, a list, nothing) gives none.
    static std::optional<qint64> _parseIntSafely(const OrderedJson* value);

    // Exact, case-sensitive comparisons of the role.
    bool isSuperAdmin() const { return userType == u"super_admin"; }
    bool isAdmin() const { return userType == u"admin"; }
    bool isOwner() const { return userType == u"owner"; }

    bool operator==(const User& other) const = default;
};
