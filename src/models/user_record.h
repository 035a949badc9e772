#pragma once

#include <QString>
#include <optional>

class OrderedJson;

// One element of the company's user list as the user management list shows
// it. Unlike User (the signed-in user), a record is read without complaint:
// a value of another kind is simply absent, so one odd record never hides
// the others.
struct UserRecord {
    std::optional<qint64> id{};  // "id": a JSON whole number only
    std::optional<QString> name{};
    std::optional<QString> email{};
    std::optional<QString> userType{};         // "user_type": the role
    std::optional<qint64> userLevel{};         // "user_level": 1 (owner) to 7 (viewer)
    std::optional<qint64> totalPermissions{};  // "total_permissions"
    std::optional<QString> createdAt{};        // "created_at", the text as sent
    std::optional<QString> lastLogin{};        // "last_login", the text as sent

    // Texts must be JSON texts and numbers JSON whole numbers (5.0 and "5"
    // are not); anything else, null included, reads as absent. Never throws.
    static UserRecord fromJson(const OrderedJson& record);
    // The present keys in the order the backend lists them: "id", "name",
    // "email", "user_type", "user_level", "total_permissions", "created_at",
    // "last_login". Keys the list does not show are not kept.
    OrderedJson toJson() const;

    // The role, empty when absent: what the rights checks compare.
    QString type() const { return userType.value_or(QString()); }
    // The level, 0 when absent.
    qint64 level() const { return userLevel.value_or(0); }

    bool operator==(const UserRecord& other) const = default;
};
