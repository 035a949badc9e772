#pragma once

#include <QStringList>
#include <QStringView>

// The one order of authority between user types, used wherever one user's
// rights over another are decided:
//   super_admin > owner > admin > manager > supervisor > seller > cashier > viewer
// Any other type ranks nowhere: it is neither above nor below anybody.
namespace UserLevel {

// The seven types of a company, highest first (super_admin is not one of them).
const QStringList& companyTypes();

// The type's authority: super_admin 8, owner 7, admin 6, ... viewer 1; any
// other type 0.
int authority(QStringView userType);

// Both types are known and `userType` ranks strictly below `than`.
bool isBelow(QStringView userType, QStringView than);

}  // namespace UserLevel
