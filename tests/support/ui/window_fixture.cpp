/*
 * Builds the application window for screen tests and the helpers that drive it the way a user
 * would: typing through each field's editor, clicking named buttons, sending hover moves and timed
 * key streams, and finding labels whose text is clipped. WindowFixture registers AuthProvider
 * before it creates the window and records each snack-bar request in messages. Lookups by object
 * name go through child, which stops the test through missingChild when nothing matches. The
 * geometry helpers first flush pending layout requests, so the rectangles they read come from a
 * finished layout.
 */
#include "window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>
#include <QWindow>

#include "providers/auth_provider.h"
#include "providers/provider_registry.h"
#include "widgets/common/app_window.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/navigator.h"
#include "widgets/common/snack_bar.h"

namespace ui_test {

WindowFixture::WindowFixture() {
    ProviderRegistry::instance().registerProvider<AuthProvider>();
    window = std::make_unique<AppWindow>();
    window->resize(AppWindow::kWidth, AppWindow::kHeight);
    // The window is the connection's context, so the lambda capturing this is disconnected when
    // the destructor resets the window, before messages itself is destroyed.
    QObject::connect(SnackBarMessenger::of(window.get()), &SnackBarMessenger::snackBarRequested,
                     window.get(), [this](const QString& text, const QColor& colour) {
                         messages.append({text, colour});
                     });
}

WindowFixture::~WindowFixture() {
    window.reset();
    // Closed pages resume their waiters from the event loop: let them finish
    // before the next test, or their frames outlive the run.
    QCoreApplication::sendPostedEvents();
    // A plain sendPostedEvents call does not deliver DeferredDelete events, so a second call names
    // that type to run pending deleteLater deletions before the registry is cleared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ProviderRegistry::instance().clear();
}

Navigator* WindowFixture::navigator() const {
    return window->navigator();
}

AuthProvider* WindowFixture::auth() const {
    return provider<AuthProvider>();
}

QStringList WindowFixture::messageTexts() const {
    QStringList texts;
    for (const Message& m : messages) texts.append(m.text);
    return texts;
}

QLabel* standIn(const QString& objectName, const QString& text) {
    auto* page = new QLabel(text);
    page->setObjectName(objectName);
    return page;
}

void missingChild(const QString& name, const char* typeName) {
    qFatal("no %s %s", typeName, qPrintable(name));
}

CustomTextField* field(QObject* root, const QString& name) {
    return child<CustomTextField>(root, name);
}

void typeChar(QWidget* editor, QChar c) {
    // ASCII goes through QTest::keyClick, which turns the char into a key code. Any other
    // character, for example 'ç', is sent as a press and release pair with Key_unknown that
    // carries the character as text.
    if (c.unicode() < 0x80) {
        QTest::keyClick(editor, c.toLatin1());
        return;
    }
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(editor, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(editor, &release);
}

Reader::Reader(QWindow* window, int gapMs) : m_window(window), m_gapMs(gapMs) {
    // Each reader starts well past any clock an earlier one reached, so its
    // first key never reads as the rest of another's code.
    static unsigned long start = 100'000'000;
    // The counter is static and shared by every reader. At the default 8 ms gap, one reader would
    // need 1,250,000 keys to reach the next reader's starting clock.
    start += 10'000'000;
    m_clock = start;
}

void Reader::key(int code, const QString& text) {
    // The clock advances before the press, so the first key lands at start plus one gap. Its
    // release is stamped one unit after its press.
    m_clock += ulong(m_gapMs);
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    press.setTimestamp(m_clock);
    QCoreApplication::sendEvent(m_window, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    release.setTimestamp(m_clock + 1);
    QCoreApplication::sendEvent(m_window, &release);
}

void Reader::type(const QString& keys) {
    // Letters are sent with their upper-case code, because Qt's letter key codes are the
    // upper-case values. For example, 'a' goes out as Qt::Key_A with the text "a".
    for (QChar c : keys) key(c.isLetter() ? c.toUpper().unicode() : c.unicode(), QString(c));
}

void Reader::enter() {
    key(Qt::Key_Return, QStringLiteral("\r"));
}

void type(CustomTextField* field, const QString& text) {
    if (field->lineEdit()) {
        // A line edit is emptied with select-all and a real Delete key, so the field's masks see
        // the deletion. A plain-text edit is simply cleared.
        field->lineEdit()->selectAll();
        QTest::keyClick(field->lineEdit(), Qt::Key_Delete);
    } else {
        field->plainTextEdit()->clear();
    }
    for (const QChar c : text) typeChar(field->editor(), c);
}

void type(QObject* root, const QString& name, const QString& text) {
    type(field(root, name), text);
}

void press(QObject* root, const QString& buttonName) {
    QTest::mouseClick(child<QAbstractButton>(root, buttonName), Qt::LeftButton);
}

QString errorOf(QObject* root, const QString& name) {
    return field(root, name)->errorText().value_or(QString());
}

void hoverAt(QWidget* widget, const QPoint& pos) {
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, {}, {});
    QApplication::sendEvent(widget, &move);
}

void snapshot(QWidget* widget, const QString& name) {
    // Pending events are processed first, so the grab shows the latest layout and paint. The grab
    // happens even when no directory is set; only the save is skipped.
    QApplication::processEvents();
    const QString dir = qEnvironmentVariable("QUORVEL_GALLERY_DIR");
    const QPixmap picture = widget->grab();
    if (!dir.isEmpty()) picture.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QStringList cutLabels(QWidget* root) {
    // Three passes, because finishing one layout can post another request to its parent.
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QStringList cut;
    // Both rectangles below are in window coordinates, so they can be compared even when the label
    // is nested deep under root.
    const QRect rootRect(root->mapTo(root->window(), QPoint()), root->size());
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) continue;
        // Rich text is skipped, because plain font metrics cannot measure its rendered width.
        if (label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
            continue;
        const QRect area = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                          -label->margin(), -label->margin());
        const QFontMetrics metrics = label->fontMetrics();
        bool whole = true;
        if (label->wordWrap()) {
            // One pixel of slack is allowed throughout. In a 100-pixel-wide area, a line advancing
            // 101 pixels counts as whole and one advancing 102 counts as cut.
            whole = label->heightForWidth(label->width()) <= label->height() + 1;
        } else {
            for (const QString& line : label->text().split(QLatin1Char('\n')))
                if (metrics.horizontalAdvance(line) > area.width() + 1) whole = false;
            if (metrics.height() > area.height() + 1) whole = false;
        }
        const QRect at(label->mapTo(label->window(), QPoint()), label->size());
        // Only what lies inside a scrolling column may leave it: it scrolls.
        bool scrolls = false;
        // The walk stops at root, so a scroll area above root does not excuse a label from staying
        // inside it.
        for (QWidget* w = label->parentWidget(); w && w != root; w = w->parentWidget())
            if (w->inherits("QAbstractScrollArea")) scrolls = true;
        if (!scrolls && !rootRect.contains(at)) whole = false;
        if (!whole)
            cut.append(
                (label->objectName().isEmpty() ? QStringLiteral("(label)") : label->objectName()) +
                QStringLiteral(": ") + label->text());
    }
    return cut;
}

QRect inWindow(QWidget* widget) {
    // A layout done can ask its parent's for another pass.
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return QRect(widget->mapTo(widget->window(), QPoint()), widget->size());
}

}  // namespace ui_test
