#pragma once

// A window with the sign-up routes over a stand-in login page, against the
// fake backend, with a stand-in "/home"; and small helpers to drive forms.
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "providers/auth_provider.h"
#include "providers/provider_registry.h"
#include "providers/registration_provider.h"
#include "screens/auth/register_widgets.h"
#include "screens/route_pages.h"
#include "services/api_service.h"
#include "widgets/common/app_window.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/loading_button.h"
#include "widgets/common/motion.h"
#include "widgets/common/navigator.h"
#include "widgets/common/snack_bar.h"
#include "widgets/theme/app_theme.h"
#include "window_fixture.h"

namespace signup_test {

using namespace ui_test;

class SignupFixture : public WindowFixture {
public:
    SignupFixture() {
        ProviderRegistry::instance().registerProvider<RegistrationProvider>();
        Navigator* nav = navigator();
        nav->registerRoute(QStringLiteral("/register"), &buildRegisterRoute);
        nav->registerRoute(QStringLiteral("/register_step1"), &buildRegisterStep1Route);
        nav->registerRoute(QStringLiteral("/register_wizard"), &buildRegisterWizardRoute);
        nav->registerRoute(QStringLiteral("/home"), [] {
            return standIn(QStringLiteral("homeStandIn"), QStringLiteral("Janela principal"));
        });
        nav->setRoot(standIn(QStringLiteral("loginStandIn"), QStringLiteral("Login")));
        window->show();
    }

    RegistrationProvider* model() const { return provider<RegistrationProvider>(); }

    // Pushes a named route and returns its page.
    QWidget* open(const QString& route) {
        auto shown = navigator()->pushNamed(route);
        return navigator()->currentPage();
    }
};

// Fills every field of `values` ({objectName, text}).
inline void fill(QWidget* root, const QList<QPair<QString, QString>>& values) {
    for (const auto& [name, text] : values) type(root, name, text);
}

// The text of the error box inside `root` (empty while it is not shown).
inline QString errorBoxText(QWidget* root) {
    auto* box = root->findChild<RegisterErrorBox*>();
    return box ? box->text() : QStringLiteral("<no box>");
}

// Scrolls the scroll area around `inside` to its end.
inline void scrollToEnd(QWidget* inside) {
    for (QWidget* w = inside; w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            QApplication::processEvents();
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            return;
        }
}

}  // namespace signup_test
