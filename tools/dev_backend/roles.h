#pragma once

#include <QString>
#include <QStringList>

namespace devbackend {

// The role table the client answers its permission questions from; the
// stand-in checks the same keys so that nothing the client offers is refused.
bool roleHolds(const QString& userType, const QString& key);
int permissionCount(const QString& userType);
// 1 (owner) to 7 (viewer); 0 for any other type.
int userLevel(const QString& userType);
// The seven types a company's users may be given ("super_admin" is not one).
const QStringList& assignableUserTypes();

}  // namespace devbackend
