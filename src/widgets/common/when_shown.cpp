/*
 * Puts off work on a widget until it is seen. redrawWhenShown keeps one PendingRedraw child per
 * widget, found again by its object name, whose event filter runs the latest redraw on the
 * widget's next Show and then removes itself. The scroll-area helpers build on it to set a scroll
 * area's content late, and replaceStandIn swaps a page of a stack.
 */
#include "widgets/common/when_shown.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QWidget>

#include "platform/ui/window_shell.h"

namespace {

// Waits on its widget's next show, then redraws and goes.
class PendingRedraw : public QObject {
public:
    PendingRedraw(QWidget* widget, std::function<void()> redraw)
        : QObject(widget), m_redraw(std::move(redraw)) {
        setObjectName(QStringLiteral("pendingRedraw"));
        widget->installEventFilter(this);
    }
    void replace(std::function<void()> redraw) { m_redraw = std::move(redraw); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched == parent()) {
            watched->removeEventFilter(this);
            // Moved into a local first, so the callable stays alive while it runs even though this
            // object is already queued for deletion.
            const std::function<void()> redraw = std::move(m_redraw);
            deleteLater();
            redraw();
        }
        return false;
    }

private:
    std::function<void()> m_redraw;
};

}  // namespace

void redrawWhenShown(QWidget* widget, std::function<void()> redraw) {
    auto* pending = dynamic_cast<PendingRedraw*>(
        widget->findChild<QObject*>(QStringLiteral("pendingRedraw"), Qt::FindDirectChildrenOnly));
    // On screen: a redraw still waiting would be stale, so it is dropped before the new one runs
    // at once.
    if (widget->isVisible()) {
        delete pending;
        redraw();
        return;
    }
    if (pending)
        pending->replace(std::move(redraw));
    else
        new PendingRedraw(widget, std::move(redraw));
}

namespace {

std::function<void()> putting(QScrollArea* scroll, QWidget* content) {
    return [scroll, content = QPointer<QWidget>(content)] {
        // The QPointer turns this into a no-op if the content was freed first. The widget check
        // makes the second of the two calls from setWidgetSoon do nothing.
        if (content && scroll->widget() != content) scroll->setWidget(content);
    };
}

}  // namespace

void setWidgetWhenShown(QScrollArea* scroll, QWidget* content) {
    content->hide();
    redrawWhenShown(scroll, putting(scroll, content));
}

void setWidgetSoon(QScrollArea* scroll, QWidget* content) {
    setWidgetWhenShown(scroll, content);
    // Both the show and the next turn carry the same setter, and whichever comes second finds the
    // content already set.
    window_shell::nextTurn(scroll, putting(scroll, content));
}

void replaceStandIn(QStackedWidget* stack, int index, QWidget* page) {
    QWidget* standIn = stack->widget(index);
    stack->insertWidget(index, page);
    stack->removeWidget(standIn);
    delete standIn;
}
