#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class AuthProvider;

// What the signed-in user may do to the company's users. "manage_users"
// reaches every user; "manage_users_limited" alone reaches only users whose
// type ranks below the signed-in user's own (see models/user_level.h).
// Nobody manages their own account from the user list.
namespace UserRights {

// Holds either right: may open the user list's add control and the form.
bool canManageUsers(const AuthProvider& auth);

// May edit or deactivate the user with this id and type.
bool canManageUser(const AuthProvider& auth, std::optional<qint64> userId, const QString& userType);

// The types the signed-in user may give a user, highest first: all seven
// company types with "manage_users", the ones below their own with only
// "manage_users_limited", none otherwise.
QStringList assignableTypes(const AuthProvider& auth);

// May give (or keep) this type on a user.
bool canAssignType(const AuthProvider& auth, const QString& userType);

}  // namespace UserRights
