#pragma once

// A window over the fake backend with a signed-in user of a chosen type, a
// stand-in "/login" page, and helpers to drive the user and profile screens.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include "widgets/theme/app_theme.h"
#include "program_look.h"
#include "models/user.h"
#include "providers/auth_provider.h"
#include "providers/provider_registry.h"
#include "services/preference_store.h"
#include "session_fixture.h"
#include "widgets/common/app_window.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/motion.h"
#include "widgets/common/navigator.h"
#include "widgets/common/overlay_host.h"
#include "widgets/common/snack_bar.h"

namespace users_test {

using ::setUpLook;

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
    QByteArray json = "{\"id\":" + QByteArray::number(id);
    if (!name.isNull()) json += ",\"name\":\"" + name + "\"";
    json += ",\"email\":\"" + name.toLower() + "@loja.com\",\"user_type\":\"" + type +
            "\",\"user_level\":" + QByteArray::number(level) + ",\"total_permissions\":12";
    if (!extra.isEmpty()) json += "," + extra;
    return json + "}";
}

inline QByteArray usersReply(const QList<QByteArray>& records) {
    return "{\"success\":true,\"data\":{\"users\":[" + records.join(',') + "]}}";
}

struct Message {
    QString text;
    QColor colour;
};

class UsersFixture {
public:
    UsersFixture() {
        ProviderRegistry::instance().registerProvider<AuthProvider>();
        window = std::make_unique<AppWindow>();
        window->resize(AppWindow::kWidth, AppWindow::kHeight);
        window->navigator()->registerRoute(QStringLiteral("/login"), [] {
            auto* login = new QLabel(QStringLiteral("Login"));
            login->setObjectName(QStringLiteral("loginStandIn"));
            return login;
        });
        QObject::connect(window->overlayHost()->messenger(), &SnackBarMessenger::snackBarRequested,
                         window.get(), [this](const QString& text, const QColor& colour) {
                             messages.append({text, colour});
                         });
    }
    ~UsersFixture() {
        window.reset();
        ProviderRegistry::instance().clear();
    }

    AuthProvider* auth() const { return provider<AuthProvider>(); }
    Navigator* navigator() const { return window->navigator(); }
    void signIn(const QString& type, qint64 id = 99) {
        auth()->setCurrentUser(userOfType(type, id));
    }

    // Shows `page` as the window's only page.
    template <typename T>
    T* show(T* page) {
        navigator()->setRoot(page);
        window->show();
        return page;
    }

    QString lastMessage() const { return messages.isEmpty() ? QString() : messages.last().text; }
    QColor lastColour() const { return messages.isEmpty() ? QColor() : messages.last().colour; }

    SessionFixture session;
    std::unique_ptr<AppWindow> window;
    QList<Message> messages;
};

template <typename T = QWidget>
T* child(QObject* root, const QString& name) {
    T* found = root->findChild<T*>(name);
    if (!found) qFatal("no child %s", qPrintable(name));
    return found;
}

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

// Types as a user would, after emptying the field.
inline void type(CustomTextField* field, const QString& text) {
    field->lineEdit()->selectAll();
    QTest::keyClick(field->lineEdit(), Qt::Key_Delete);
    for (const QChar c : text) typeChar(field->lineEdit(), c);
}

inline void type(QObject* root, const QString& name, const QString& text) {
    type(child<CustomTextField>(root, name), text);
}

inline QString errorOf(QObject* root, const QString& name) {
    return child<CustomTextField>(root, name)->errorText().value_or(QString());
}

inline void press(QObject* root, const QString& name) {
    QTest::mouseClick(child<QAbstractButton>(root, name), Qt::LeftButton);
}

inline void chooseType(QObject* root, const QString& label) {
    auto* combo = child<QComboBox>(root, QStringLiteral("userTypeSelector"));
    const int index = combo->findText(label);
    if (index < 0) qFatal("no type %s", qPrintable(label));
    combo->setCurrentIndex(index);
}

inline QStringList comboLabels(QObject* root) {
    auto* combo = child<QComboBox>(root, QStringLiteral("userTypeSelector"));
    QStringList labels;
    for (int i = 0; i < combo->count(); ++i) labels.append(combo->itemText(i));
    return labels;
}

// Saves a picture of `widget` when QUORVEL_GALLERY_DIR is set.
inline void snapshot(QWidget* widget, const QString& name) {
    QApplication::processEvents();
    const QString dir = qEnvironmentVariable("QUORVEL_GALLERY_DIR");
    const QPixmap picture = widget->grab();
    if (!dir.isEmpty()) picture.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace users_test
