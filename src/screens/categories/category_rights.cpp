/*
 * Answers the category rights question from the registered AuthProvider's "manage_categories"
 * permission.
 */
#include "screens/categories/category_rights.h"

#include <QString>
#include <QWidget>

#include "providers/auth_provider.h"
#include "providers/provider_registry.h"
#include "widgets/common/snack_bar.h"

namespace category_rights {

bool mayManage() {
    const AuthProvider* auth = provider<AuthProvider>();
    // With no AuthProvider registered, the answer is false.
    return auth && auth->hasPermission(QStringLiteral("manage_categories"));
}

bool allowedOrTold(QWidget* context) {
    if (mayManage()) return true;
    showErrorMessage(context, QStringLiteral("Sem permissão para gerenciar categorias e grades"));
    return false;
}

}  // namespace category_rights
