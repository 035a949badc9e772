/*
 * Extends WindowFixture for widget tests of the user and profile screens. The constructor
 * registers a "/login" route; signIn places a built User of a chosen type into the auth provider;
 * show makes a page the navigator's root and then shows the window. The free helpers build backend
 * user records and list replies, and set or read the userTypeSelector combo found by its object
 * name.
 */
#pragma once

// A window over the fake backend with a signed-in user of a chosen type, a
// stand-in "/login" page, and helpers to drive the user and profile screens.
#include <QComboBox>
#include <QTest>

#include "models/user.h"
#include "providers/auth_provider.h"
#include "providers/provider_registry.h"
#include "services/preference_store.h"
#include "widgets/common/app_window.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/motion.h"
#include "widgets/common/navigator.h"
#include "widgets/common/overlay_host.h"
#include "widgets/common/snack_bar.h"
#include "widgets/theme/app_theme.h"
#include "window_fixture.h"

namespace users_test {

using namespace ui_test;

// Every field except the type and id is fixed, so tests differ only in the role they sign in with.
// The default id is 99 and the user is active and tied to a company.
inline User userOfType(const QString& type, qint64 id = 99) {
    User user;
    user.id = id;
    user.name = QStringLiteral("Dona Maria");
    user.email = QStringLiteral("dona@loja.com");
    user.userType = type;
    user.isActive = true;
    user.companyId = 3;
    user.companyName = QStringLiteral("Mercadinho");
    user.companyTradeName = QStringLiteral("Mercadinho da Maria");
    return user;
}

// One element of the backend's user list.
inline QByteArray record(qint64 id, const QByteArray& type, qint64 level,
                         const QByteArray& name = "Ana", const QByteArray& extra = {}) {
    // Passing a null name leaves out the name key, but the email is still built from
    // name.toLower(). An empty "" name is not null, so it keeps the key with an empty value.
    // total_permissions is always 12, and extra must be bare "key":value pairs without braces.
    QByteArray json = "{\"id\":" + QByteArray::number(id);
    if (!name.isNull()) json += ",\"name\":\"" + name + "\"";
    json += ",\"email\":\"" + name.toLower() + "@loja.com\",\"user_type\":\"" + type +
            "\",\"user_level\":" + QByteArray::number(level) + ",\"total_permissions\":12";
    if (!extra.isEmpty()) json += "," + extra;
    return json + "}";
}

inline QByteArray usersReply(const QList<QByteArray>& records) {
    // The records are joined with commas inside the same success envelope the provider reads.
    return "{\"success\":true,\"data\":{\"users\":[" + records.join(',') + "]}}";
}

class UsersFixture : public WindowFixture {
public:
    UsersFixture() {
        // Navigation to "/login" resolves to a page with object name loginStandIn, which tests can
        // look up by that name.
        navigator()->registerRoute(QStringLiteral("/login"), [] {
            return standIn(QStringLiteral("loginStandIn"), QStringLiteral("Login"));
        });
    }

    void signIn(const QString& type, qint64 id = 99) {
        // This replaces the auth provider's current user, so screens read the new type from there.
        auth()->setCurrentUser(userOfType(type, id));
    }

    // Shows `page` as the window's only page.
    template <typename T>
    T* show(T* page) {
        navigator()->setRoot(page);
        window->show();
        // The same pointer is returned so a caller can construct and show a page in one
        // expression.
        return page;
    }
};

inline void chooseType(QObject* root, const QString& label) {
    auto* combo = child<QComboBox>(root, QStringLiteral("userTypeSelector"));
    const int index = combo->findText(label);
    // qFatal aborts the whole run, so a missing label cannot silently leave the previous type
    // selected.
    if (index < 0) qFatal("no type %s", qPrintable(label));
    combo->setCurrentIndex(index);
}

inline QStringList comboLabels(QObject* root) {
    auto* combo = child<QComboBox>(root, QStringLiteral("userTypeSelector"));
    QStringList labels;
    // Labels are collected in the combo's own order, so comparisons also check the ordering.
    for (int i = 0; i < combo->count(); ++i) labels.append(combo->itemText(i));
    return labels;
}

}  // namespace users_test
