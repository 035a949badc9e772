/*
 * Ranks user types by their position in one fixed list, so authority and isBelow follow that
 * list's order alone.
 */
#include "models/user_level.h"

namespace UserLevel {

const QStringList& companyTypes() {
    static const QStringList types{
        QStringLiteral("owner"),      QStringLiteral("admin"),  QStringLiteral("manager"),
        QStringLiteral("supervisor"), QStringLiteral("seller"), QStringLiteral("cashier"),
        QStringLiteral("viewer"),
    };
    return types;
}

int authority(QStringView userType) {
    // super_admin sits one above the list's top: seven types give 8.
    if (userType == u"super_admin") return int(companyTypes().size()) + 1;
    const qsizetype index = companyTypes().indexOf(userType);
    // Index 0 (owner) gives 7 and index 6 (viewer) gives 1; an unlisted type gives 0.
    return index < 0 ? 0 : int(companyTypes().size() - index);
}

bool isBelow(QStringView userType, QStringView than) {
    const int mine = authority(userType);
    const int theirs = authority(than);
    // A 0 on either side gives false, so an unknown type is neither below nor above anyone.
    return mine > 0 && theirs > 0 && mine < theirs;
}

}  // namespace UserLevel
