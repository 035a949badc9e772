/*
 * Answers permission questions from one fixed table that maps each permission key to the user
 * types holding it. The table is built once, on first use, inside table(). roleHolds looks up a
 * single key, and permissionCount counts every key a type holds. A key whose list contains "*" is
 * held by any type string, even one the table never names. userLevel ranks a type by its position
 * in assignableUserTypes, a list kept apart from the table.
 */
#include "roles.h"

#include <QHash>

namespace devbackend {

namespace {

// Placed in a key's list, this marks the key as held by every user type, whatever the type string
// is.
const QString kEveryone = QStringLiteral("*");

const QHash<QString, QStringList>& table() {
    // A function-local static is initialised on the first call, and C++11 makes that
    // initialisation thread-safe; every later call returns the same table.
    static const QHash<QString, QStringList> t = [] {
        const QStringList all{kEveryone};
        // super_admin appears in most lists, but not in view_own_sales, view_sales_limited,
        // view_reports_limited or manage_settings_limited, each of which names one type. Owner
        // does not hold the "admin" key.
        return QHash<QString, QStringList>{
            {QStringLiteral("admin"), {"admin", "super_admin"}},
            {QStringLiteral("super_admin"), {"super_admin"}},
            {QStringLiteral("manage_companies"), {"super_admin"}},
            {QStringLiteral("manage_users"), {"owner", "super_admin"}},
            {QStringLiteral("manage_users_limited"), {"admin", "owner", "super_admin"}},
            {QStringLiteral("manage_company"), {"owner", "super_admin"}},
            {QStringLiteral("manage_products"),
             {"owner", "admin", "manager", "supervisor", "super_admin"}},
            {QStringLiteral("create_products"),
             {"owner", "admin", "manager", "supervisor", "seller", "super_admin"}},
            {QStringLiteral("edit_products_basic"),
             {"owner", "admin", "manager", "supervisor", "seller", "super_admin"}},
            {QStringLiteral("view_products"), all},
            {QStringLiteral("manage_categories"), {"owner", "admin", "super_admin"}},
            {QStringLiteral("manage_customers"),
             {"owner", "admin", "manager", "supervisor", "seller", "super_admin"}},
            {QStringLiteral("view_customers"),
             {"owner", "admin", "manager", "supervisor", "seller", "cashier", "viewer",
              "super_admin"}},
            {QStringLiteral("manage_suppliers"), {"owner", "super_admin"}},
            {QStringLiteral("manage_sales"),
             {"owner", "admin", "manager", "supervisor", "super_admin"}},
            {QStringLiteral("create_sales"),
             {"owner", "admin", "manager", "supervisor", "seller", "cashier", "super_admin"}},
            {QStringLiteral("view_own_sales"), {"seller"}},
            {QStringLiteral("view_sales_limited"), {"viewer"}},
            {QStringLiteral("manage_stock"), {"owner", "admin", "manager", "super_admin"}},
            {QStringLiteral("view_reports"), {"owner", "admin", "manager", "super_admin"}},
            {QStringLiteral("view_reports_limited"), {"supervisor"}},
            {QStringLiteral("view_financial"), {"owner", "super_admin"}},
            {QStringLiteral("manage_settings"), {"owner", "super_admin"}},
            {QStringLiteral("manage_settings_limited"), {"admin"}},
            {QStringLiteral("manage_payments"), {"owner", "super_admin"}},
            {QStringLiteral("vendas"),
             {"owner", "admin", "manager", "supervisor", "seller", "cashier", "super_admin"}},
            {QStringLiteral("produtos"),
             {"owner", "admin", "manager", "supervisor", "seller", "super_admin"}},
            {QStringLiteral("clientes"),
             {"owner", "admin", "manager", "supervisor", "seller", "super_admin"}},
            {QStringLiteral("financeiro"), {"owner", "super_admin"}},
            {QStringLiteral("relatorios"), {"owner", "admin", "manager", "super_admin"}},
            {QStringLiteral("configuracoes"), all},
            {QStringLiteral("debug"), {"owner", "admin", "super_admin"}},
            {QStringLiteral("view_profile"), all},
            {QStringLiteral("edit_profile"), all},
            {QStringLiteral("logout"), all},
        };
    }();
    return t;
}

}  // namespace

bool roleHolds(const QString& userType, const QString& key) {
    const auto it = table().find(key);
    // A key that is not in the table is refused for every type, super_admin included.
    if (it == table().end()) return false;
    // Example: ("cashier", "logout") is true through "*", and ("cashier", "manage_stock") is false
    // because cashier is not in that list.
    return it->contains(kEveryone) || it->contains(userType);
}

int permissionCount(const QString& userType) {
    // Each "*" key counts for every type. An unlisted type string therefore gets exactly the five
    // "*" keys: view_products, configuracoes, view_profile, edit_profile and logout.
    int n = 0;
    for (auto it = table().begin(); it != table().end(); ++it)
        if (it->contains(kEveryone) || it->contains(userType)) ++n;
    return n;
}

int userLevel(const QString& userType) {
    // indexOf gives -1 for an absent type. Example: "seller" sits at index 4 and gets level 5,
    // while "super_admin" is absent and gets 0.
    const int index = static_cast<int>(assignableUserTypes().indexOf(userType));
    return index < 0 ? 0 : index + 1;
}

const QStringList& assignableUserTypes() {
    // The order matters because userLevel ranks types by their position here, with owner first.
    static const QStringList types{"owner",  "admin",   "manager", "supervisor",
                                   "seller", "cashier", "viewer"};
    return types;
}

}  // namespace devbackend
