#include "widgets/common/desktop_manners.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QWheelEvent>

#include "widgets/common/reader_keys.h"

namespace desktop_manners {
namespace {

const char kKeyboardFocus[] = "quorvelKeyboardFocus";

bool isSelectionControl(const QObject* object) {
    if (qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractSpinBox*>(object))
        return true;
    // Sliders choose a value too; scroll bars are what the wheel is for.
    return qobject_cast<const QAbstractSlider*>(object) && !qobject_cast<const QScrollBar*>(object);
}

bool isEnter(const QKeyEvent* key) {
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           !(key->modifiers() & ~(Qt::KeypadModifier));
}

bool canPress(const QAbstractButton* button) {
    return button && button->isEnabled() && button->isVisible() && !button->isCheckable();
}

// The wheel turned over an unfocused selection control scrolls the page
// that holds it, as if the control were not there.
void scrollInstead(QWidget* control, QWheelEvent* wheel) {
    QAbstractScrollArea* area = nullptr;
    for (QWidget* w = control->parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QAbstractScrollArea*>(w);
    if (!area) {
        wheel->ignore();  // nothing scrolls: let the parents see it
        return;
    }
    QWidget* viewport = area->viewport();
    const QPointF local = viewport->mapFromGlobal(wheel->globalPosition());
    QWheelEvent copy(local, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                     wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                     wheel->source());
    QCoreApplication::sendEvent(viewport, &copy);
    wheel->accept();
}

// Scrolls the nearest scroll area holding `widget` to show it, from the
// event loop: a form that just opened is laid out first.
void revealOnceLaidOut(QWidget* widget) {
    QScrollArea* holder = nullptr;
    for (QWidget* w = widget->parentWidget(); w && !holder; w = w->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(w);
            scroll && scroll->widget() && scroll->widget()->isAncestorOf(widget))
            holder = scroll;
    if (!holder) return;
    QMetaObject::invokeMethod(
        holder,
        [holder, target = QPointer<QWidget>(widget)] {
            if (!target || !target->hasFocus()) return;
            for (int pass = 0; pass < 3; ++pass)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            holder->ensureWidgetVisible(target, 16, 16);
        },
        Qt::QueuedConnection);
}

class Manners : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Polish:
                // A control that takes focus from the wheel would turn on the
                // first notch that passes over it.
                if (isSelectionControl(watched)) {
                    auto* widget = static_cast<QWidget*>(watched);
                    if (widget->focusPolicy() == Qt::WheelFocus)
                        widget->setFocusPolicy(Qt::StrongFocus);
                }
                // A page's scroll area is no stop of its own on the way through
                // the controls: Tab goes straight to what it holds, and the
                // area scrolls to whatever takes the focus.
                if (auto* scroll = qobject_cast<QScrollArea*>(watched))
                    scroll->setFocusPolicy(Qt::NoFocus);
                break;
            case QEvent::Wheel:
                // A drop-down never turns by the wheel, focused or not: with
                // its list shut the user means the page (a category moved by
                // one notch goes unseen); with the list open the list scrolls.
                if (isSelectionControl(watched) && (qobject_cast<QComboBox*>(watched) ||
                                                    !static_cast<QWidget*>(watched)->hasFocus())) {
                    scrollInstead(static_cast<QWidget*>(watched), static_cast<QWheelEvent*>(event));
                    return true;
                }
                break;
            case QEvent::KeyPress: {
                auto* key = static_cast<QKeyEvent*>(event);
                m_tabbing = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
                auto* button = qobject_cast<QAbstractButton*>(watched);
                if (button && button->hasFocus() && isEnter(key) && canPress(button)) {
                    button->animateClick();
                    return true;
                }
                break;
            }
            case QEvent::MouseButtonPress:
                m_tabbing = false;
                break;
            case QEvent::FocusIn: {
                if (!watched->isWidgetType()) break;
                // Qt also moves the focus "by Tab" when the focused widget goes
                // away (a page popped, a panel closed): only a real Tab counts.
                const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                const bool byTab =
                    m_tabbing && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason);
                watched->setProperty(kKeyboardFocus, byTab || reason == Qt::ShortcutFocusReason);
                // A field given the focus (a form opening on its first field,
                // a check sending the user to the wrong one) is scrolled into
                // sight: what is typed is seen. A click needs no scrolling, and
                // the window coming back leaves the page where the user left it.
                if (reason != Qt::MouseFocusReason && reason != Qt::ActiveWindowFocusReason &&
                    reason != Qt::PopupFocusReason)
                    revealOnceLaidOut(static_cast<QWidget*>(watched));
                break;
            }
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_tabbing = false;  // the last key pressed was Tab or Shift+Tab
};

class EnterSubmits : public QObject {
public:
    EnterSubmits(QWidget* form, QAbstractButton* primary, std::function<bool()> when)
        : QObject(form), m_primary(primary), m_when(std::move(when)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Keys reach here only when the focused control left them unused.
        if (event->type() != QEvent::KeyPress) return false;
        if (!isEnter(static_cast<QKeyEvent*>(event)) || !canPress(m_primary)) return false;
        if (m_when && !m_when()) return false;
        m_primary->click();
        return true;
    }

private:
    QPointer<QAbstractButton> m_primary;
    std::function<bool()> m_when;
};

}  // namespace

void install(QApplication* app) {
    static QPointer<Manners> installed;
    if (installed || !app) return;
    installed = new Manners(app);
    app->installEventFilter(installed);
    reader_keys::install(app);
}

bool showsFocus(const QWidget* widget) {
    return widget && widget->hasFocus() && widget->property(kKeyboardFocus).toBool();
}

void paintFocusRing(QPainter& painter, const QRectF& box, qreal radius, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, 2));
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

void submitOnEnter(QWidget* form, QAbstractButton* primary, std::function<bool()> when) {
    if (!form || !primary) return;
    form->installEventFilter(new EnterSubmits(form, primary, std::move(when)));
}

void escapePresses(QWidget* content, QAbstractButton* button) {
    if (!content || !button) return;
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), content);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(escape, &QShortcut::activated, button, [button] {
        if (canPress(button)) button->click();
    });
}

void revealAndFocus(QWidget* field) {
    if (!field) return;
    for (QWidget* w = field->parentWidget(); w; w = w->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
            if (scroll->widget() && scroll->widget()->isAncestorOf(field)) {
                scroll->ensureWidgetVisible(field, 16, 16);
                break;
            }
        }
    }
    field->setFocus(Qt::OtherFocusReason);
}

}  // namespace desktop_manners
