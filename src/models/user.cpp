/*
 * Builds the signed-in User from the backend's map. The name, email and role texts are required.
 * The ids and the active flag are read leniently, so an odd value leaves them empty or false
 * instead of failing.
 */
#include "models/user.h"

#include "utils/json_readers.h"
#include "utils/ordered_json.h"

std::optional<qint64> User::_parseIntSafely(const OrderedJson* value) {
    if (!value) return std::nullopt;
    // Only a JSON integer or a text is read here; a double such as 5.0, a bool or a list falls to
    // none below.
    if (value->isInteger()) return value->toInteger();
    if (value->isString()) return json_read::parseWholeNumber(value->toString());
    return std::nullopt;
}

namespace {

// The number 1 (1.0 compares equal), JSON true or the text "1".
bool userIsActive(const OrderedJson* value) {
    if (!value) return false;
    // Doubles are handled here so that 1.0 counts as active, while 2.0 or 0.5 does not; every
    // other kind goes to isOneOrTrue.
    if (value->isDouble()) return value->toDouble() == 1.0;
    return json_read::isOneOrTrue(*value);
}

}  // namespace

User User::fromMap(const OrderedJson& map) {
    StrictReader in(map);
    User user;
    user.id = _parseIntSafely(in.find("id"));
    user.name = in.requiredString("name");
    user.email = in.requiredString("email");
    in.optionalString("password");  // checked like any text key, never kept
    user.userType = in.requiredString("user_type");
    user.photoPath = in.optionalString("photo_path");
    // An absent "is_active" gives false, so a user counts as active only when the flag is
    // explicitly set.
    user.isActive = userIsActive(in.find("is_active"));
    user.companyId = _parseIntSafely(in.find("company_id"));
    user.companyName = in.optionalString("company_name");
    user.companyTradeName = in.optionalString("company_trade_name");
    user.subdomain = in.optionalString("subdomain");
    user.planType = in.optionalString("plan_type");
    user.createdAt = in.optionalDateTimeString("created_at");
    user.updatedAt = in.optionalDateTimeString("updated_at");
    return user;
}
