/*
 * Gives the customer tests a sized application window over a fake backend session with a login
 * token set, plus helpers that find children by object name and drive them as a user would. The
 * constructor records every snack bar request in messages, so tests read the newest text and
 * colour through lastMessage and lastColour. A test usually calls showSection to put a blank root
 * page on the navigator and show the window, then pushes its own page and works it through the
 * free helpers.
 */
#pragma once

// A window over the fake backend with a login token held, and helpers to
// drive the customer form page and panel.
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include "program_look.h"
#include "services/api_service.h"
#include "session_fixture.h"
#include "widgets/common/app_window.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/navigator.h"
#include "widgets/common/overlay_host.h"
#include "widgets/common/snack_bar.h"

namespace customers_test {

struct Message {
    QString text;
    QColor colour;
};

class CustomerFixture {
public:
    CustomerFixture() {
        window = std::make_unique<AppWindow>();
        window->resize(AppWindow::kWidth, AppWindow::kHeight);
        // Every snack bar request is appended, so messages keeps them in the order shown; the
        // connection's context is the window, so it ends when the window goes.
        QObject::connect(window->overlayHost()->messenger(), &SnackBarMessenger::snackBarRequested,
                         window.get(), [this](const QString& text, const QColor& colour) {
                             messages.append({text, colour});
                         });
        ApiService::setAuthToken(QStringLiteral("tok"));
    }
    // Destroys the window first, while messages and session still exist; left to member order,
    // messages would be destroyed before the window.
    ~CustomerFixture() { window.reset(); }

    Navigator* navigator() const { return window->navigator(); }

    // A plain page standing for the customers section.
    QWidget* showSection() {
        auto* section = new QWidget;
        section->setObjectName(QStringLiteral("sectionStandIn"));
        navigator()->setRoot(section);
        window->show();
        return section;
    }

    // Both give an empty string or an invalid colour when nothing has been shown yet.
    QString lastMessage() const { return messages.isEmpty() ? QString() : messages.last().text; }
    QColor lastColour() const { return messages.isEmpty() ? QColor() : messages.last().colour; }

    SessionFixture session;
    std::unique_ptr<AppWindow> window;
    QList<Message> messages;
};

template <typename T = QWidget>
T* child(QObject* root, const QString& name) {
    T* found = root->findChild<T*>(name);
    // A missing child stops the whole run with its name, rather than handing a null pointer to the
    // test.
    if (!found) qFatal("no child %s", qPrintable(name));
    return found;
}

inline CustomTextField* field(QObject* root, const QString& name) {
    return child<CustomTextField>(root, name);
}

inline void typeChar(QWidget* editor, QChar c) {
    // QTest::keyClick takes a char, so only ASCII goes that way; a letter such as 'ç' is sent as a
    // press and a release carrying the text with no key code.
    if (c.unicode() < 0x80) {
        QTest::keyClick(editor, c.toLatin1());
        return;
    }
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(editor, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(editor, &release);
}

// Types at the end of the field, as a user would, one key at a time.
inline void type(CustomTextField* f, const QString& text) {
    f->lineEdit()->setFocus();
    // Puts the cursor at the end without selecting, so typed text is appended to what is there.
    f->lineEdit()->end(false);
    for (const QChar c : text) typeChar(f->lineEdit(), c);
}

inline void retype(CustomTextField* f, const QString& text) {
    // Selecting all and pressing Delete empties the field through the editor, as a user would,
    // before the new text is typed.
    f->lineEdit()->selectAll();
    QTest::keyClick(f->lineEdit(), Qt::Key_Delete);
    type(f, text);
}

// Saves a picture of `widget` when QUORVEL_GALLERY_DIR is set.
inline void snapshot(QWidget* widget, const QString& name) {
    // Lets pending layout and painting run so the grab shows the current state.
    QApplication::processEvents();
    const QString dir = qEnvironmentVariable("QUORVEL_GALLERY_DIR");
    if (!dir.isEmpty()) widget->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

inline void press(QObject* root, const QString& name) {
    QTest::mouseClick(child<QAbstractButton>(root, name), Qt::LeftButton);
}

}  // namespace customers_test
