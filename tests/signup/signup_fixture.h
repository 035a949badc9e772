#pragma once

// A window with the sign-up routes over a stand-in login page, against the
// fake backend, with a stand-in "/home"; and small helpers to drive forms.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include "widgets/theme/app_theme.h"
#include "program_look.h"
#include "providers/auth_provider.h"
#include "providers/provider_registry.h"
#include "providers/registration_provider.h"
#include "screens/auth/register_widgets.h"
#include "screens/route_pages.h"
#include "services/api_service.h"
#include "session_fixture.h"
#include "widgets/common/app_window.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/loading_button.h"
#include "widgets/common/motion.h"
#include "widgets/common/navigator.h"
#include "widgets/common/snack_bar.h"

namespace signup_test {

using ::setUpLook;

class SignupFixture {
public:
    SignupFixture() {
        auto& registry = ProviderRegistry::instance();
        registry.registerProvider<AuthProvider>();
        registry.registerProvider<RegistrationProvider>();
        window = std::make_unique<AppWindow>();
        window->resize(AppWindow::kWidth, AppWindow::kHeight);
        Navigator* nav = navigator();
        nav->registerRoute(QStringLiteral("/register"), &buildRegisterRoute);
        nav->registerRoute(QStringLiteral("/register_step1"), &buildRegisterStep1Route);
        nav->registerRoute(QStringLiteral("/register_wizard"), &buildRegisterWizardRoute);
        nav->registerRoute(QStringLiteral("/home"), [] {
            auto* home = new QLabel(QStringLiteral("Janela principal"));
            home->setObjectName(QStringLiteral("homeStandIn"));
            return home;
        });
        auto* login = new QLabel(QStringLiteral("Login"));
        login->setObjectName(QStringLiteral("loginStandIn"));
        nav->setRoot(login);
        window->show();
    }
    ~SignupFixture() {
        window.reset();
        // Closed pages resume their waiters from the event loop: let them
        // finish before the next test, or their frames outlive the run.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProviderRegistry::instance().clear();
    }

    Navigator* navigator() const { return window->navigator(); }
    AuthProvider* auth() const { return provider<AuthProvider>(); }
    RegistrationProvider* model() const { return provider<RegistrationProvider>(); }

    // Pushes a named route and returns its page.
    QWidget* open(const QString& route) {
        auto shown = navigator()->pushNamed(route);
        return navigator()->currentPage();
    }

    SessionFixture session;
    std::unique_ptr<AppWindow> window;
};

inline CustomTextField* field(QWidget* root, const QString& name) {
    auto* f = root->findChild<CustomTextField*>(name);
    if (!f) qFatal("no field %s", qPrintable(name));
    return f;
}

// Sends one typed character (QTest::keyClicks takes Latin-1 only).
inline void typeChar(QWidget* editor, QChar c) {
    if (c.unicode() < 0x80) {
        QTest::keyClick(editor, c.toLatin1());
        return;
    }
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(editor, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(editor, &release);
}

// Types as a user would: every key goes through the field's input masks.
inline void type(CustomTextField* f, const QString& text) {
    QWidget* editor = f->editor();
    if (f->lineEdit())
        f->lineEdit()->clear();
    else
        f->plainTextEdit()->clear();
    for (const QChar c : text) typeChar(editor, c);
}

inline void type(QWidget* root, const QString& name, const QString& text) {
    type(field(root, name), text);
}

// Fills every field of `values` ({objectName, text}).
inline void fill(QWidget* root, const QList<QPair<QString, QString>>& values) {
    for (const auto& [name, text] : values) type(root, name, text);
}

inline void press(QWidget* root, const QString& buttonName) {
    auto* button = root->findChild<QAbstractButton*>(buttonName);
    if (!button) qFatal("no button %s", qPrintable(buttonName));
    QTest::mouseClick(button, Qt::LeftButton);
}

inline QString errorOf(QWidget* root, const QString& name) {
    return field(root, name)->errorText().value_or(QString());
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

// Saves a picture of the window when QUORVEL_GALLERY_DIR is set.
inline void snapshot(QWidget* window, const QString& name) {
    const QString dir = qEnvironmentVariable("QUORVEL_GALLERY_DIR");
    QApplication::processEvents();
    const QPixmap picture = window->grab();
    if (!dir.isEmpty()) picture.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace signup_test
