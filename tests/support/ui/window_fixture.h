#pragma once

// The program's window over the fake backend and a session of its own, with
// AuthProvider registered and every message the window shows recorded; and
// the helpers that drive forms as a user would.
#include <QColor>
#include <QList>
#include <QString>
#include <memory>

#include "program_look.h"
#include "session_fixture.h"

class AppWindow;
class AuthProvider;
class CustomTextField;
class Navigator;
class QLabel;
class QObject;
class QRect;
class QWidget;
class QWindow;

namespace ui_test {

struct Message {
    QString text;
    QColor colour;
};

class WindowFixture {
public:
    WindowFixture();
    ~WindowFixture();
    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;

    Navigator* navigator() const;
    AuthProvider* auth() const;

    QString lastMessage() const { return messages.isEmpty() ? QString() : messages.last().text; }
    QColor lastColour() const { return messages.isEmpty() ? QColor() : messages.last().colour; }
    QStringList messageTexts() const;

    SessionFixture session;
    std::unique_ptr<AppWindow> window;
    QList<Message> messages;
};

// A plain page that stands in for a route the test does not open for real.
QLabel* standIn(const QString& objectName, const QString& text);

[[noreturn]] void missingChild(const QString& name, const char* typeName);
// The child named `name`; the test stops when there is none.
template <typename T = QWidget>
T* child(QObject* root, const QString& name) {
    T* found = root->findChild<T*>(name);
    if (!found) missingChild(name, T::staticMetaObject.className());
    return found;
}

CustomTextField* field(QObject* root, const QString& name);

// Sends one typed character (QTest::keyClicks takes Latin-1 only).
void typeChar(QWidget* editor, QChar c);
// Types as a user would, after emptying the field: every key goes through
// the field's input masks.
void type(CustomTextField* field, const QString& text);
void type(QObject* root, const QString& name, const QString& text);
void press(QObject* root, const QString& buttonName);
// The field's red message, empty while it shows none.
QString errorOf(QObject* root, const QString& name);

// A mouse move over `widget` with no button held, as the window system sends
// it while the pointer passes (QTest's mouseMove only moves the cursor).
void hoverAt(QWidget* widget, const QPoint& pos);

// Where `widget` lies in its window, once the layouts waiting have been done.
QRect inWindow(QWidget* widget);

// A barcode reader as the window system delivers it: each key of `keys` to
// `window` (which hands it to its focused control), `gapMs` apart by the
// events' own timestamps, with no waiting; `enter` ends the code. The reader
// keeps its clock from one call to the next, so a code can be cut in two
// around what the test does in between.
class Reader {
public:
    explicit Reader(QWindow* window, int gapMs = 8);
    void type(const QString& keys);
    void enter();
    void scan(const QString& code) {
        type(code);
        enter();
    }
    // The reader rests, as between two products.
    void pause() { m_clock += 2000; }

private:
    void key(int code, const QString& text);
    QWindow* m_window;
    int m_gapMs;
    unsigned long m_clock;
};
// The visible labels under `root` whose text does not fit them, each as
// "name: text": a single line wider than the label, wrapped text taller than
// it, or a label whose window-side rectangle leaves `root`. Empty: every
// word a label shows is whole.
QStringList cutLabels(QWidget* root);

// Saves a picture of `widget` when QUORVEL_GALLERY_DIR is set.
void snapshot(QWidget* widget, const QString& name);

}  // namespace ui_test
