/*
 * Answers what the signed-in user may do to other company users, using only two permission names
 * and the type ranking in UserLevel. The full right passes every type check. The limited right is
 * narrowed by UserLevel::isBelow against the signed-in user's own type. canAssignType goes through
 * assignableTypes, so both apply the same filter.
 */
#include "providers/user_rights.h"

#include "models/user_level.h"
#include "providers/auth_provider.h"

namespace {

const QString kFull = QStringLiteral("manage_users");
const QString kLimited = QStringLiteral("manage_users_limited");

}  // namespace

namespace UserRights {

bool canManageUsers(const AuthProvider& auth) {
    return auth.hasPermission(kFull) || auth.hasPermission(kLimited);
}

bool canManageUser(const AuthProvider& auth, std::optional<qint64> userId,
                   const QString& userType) {
    const auto& me = auth.user();
    if (!me || !userId) return false;
    // Self-management is refused before any permission check, so even the full right cannot edit
    // or deactivate its own account. When the signed-in user has no id, this check is skipped.
    if (me->id && *me->id == *userId) return false;
    if (auth.hasPermission(kFull)) return true;
    return auth.hasPermission(kLimited) && UserLevel::isBelow(userType, me->userType);
}

QStringList assignableTypes(const AuthProvider& auth) {
    if (auth.hasPermission(kFull)) return UserLevel::companyTypes();
    if (!auth.hasPermission(kLimited)) return {};
    QStringList types;
    for (const QString& type : UserLevel::companyTypes())
        if (UserLevel::isBelow(type, auth.user()->userType)) types.append(type);
    return types;
}

bool canAssignType(const AuthProvider& auth, const QString& userType) {
    if (auth.hasPermission(kFull)) return true;
    return assignableTypes(auth).contains(userType);
}

}  // namespace UserRights
