/*
 * Reads and writes one record of the user list. Each field goes through a lenient helper that
 * gives none for an absent key or a value of the wrong JSON kind. Writing emits only the present
 * fields, in a fixed order. So a record that is read and written back drops its unreadable keys
 * rather than writing them as null.
 */
#include "models/user_record.h"

#include "utils/json_readers.h"
#include "utils/ordered_json.h"

namespace {

std::optional<qint64> wholeNumber(const OrderedJson* value) {
    // Only a JSON integer is accepted: 5.0 or "5" gives none.
    if (value && value->isInteger()) return value->toInteger();
    return std::nullopt;
}

std::optional<QString> text(const OrderedJson* value) {
    if (value && value->isString()) return value->toString();
    return std::nullopt;
}

template <typename T>
void insertPresent(OrderedJson& out, const char* key, const std::optional<T>& value) {
    // An absent value writes no key at all, not null.
    if (value) out.insert(QString::fromLatin1(key), *value);
}

}  // namespace

UserRecord UserRecord::fromJson(const OrderedJson& record) {
    JsonFieldCursor in(record);
    UserRecord user;
    user.id = wholeNumber(in.find("id"));
    user.name = text(in.find("name"));
    user.email = text(in.find("email"));
    user.userType = text(in.find("user_type"));
    user.userLevel = wholeNumber(in.find("user_level"));
    user.totalPermissions = wholeNumber(in.find("total_permissions"));
    // Dates stay as the raw text that was sent, unparsed, so a malformed date never turns the
    // record's date into none.
    user.createdAt = text(in.find("created_at"));
    user.lastLogin = text(in.find("last_login"));
    return user;
}

OrderedJson UserRecord::toJson() const {
    OrderedJson out = OrderedJson::object();
    insertPresent(out, "id", id);
    insertPresent(out, "name", name);
    insertPresent(out, "email", email);
    insertPresent(out, "user_type", userType);
    insertPresent(out, "user_level", userLevel);
    insertPresent(out, "total_permissions", totalPermissions);
    insertPresent(out, "created_at", createdAt);
    insertPresent(out, "last_login", lastLogin);
    return out;
}
