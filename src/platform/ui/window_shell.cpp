#include "platform/ui/window_shell.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <stdexcept>

namespace window_shell {

void setSystemOverlayStyle(const QColor&) {}

void whenReady(QWidget* window, std::function<void()> setUp) {
    if (!QGuiApplication::primaryScreen()) throw std::runtime_error("nenhuma tela disponível");
    QPointer<QWidget> guard(window);
    QTimer::singleShot(0, window, [guard, setUp = std::move(setUp)] {
        if (guard) setUp();
    });
}

namespace {

// Waits for the window's first exposure; the frame is drawn while that event
// is handled, so the work runs on the turn after it.
class FirstFrameWatch : public QObject {
public:
    FirstFrameWatch(QWindow* window, QWidget* owner, std::function<void()> run)
        : QObject(owner), m_owner(owner), m_run(std::move(run)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            if (m_owner) nextTurn(m_owner, std::move(m_run));
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> m_owner;
    std::function<void()> m_run;
};

}  // namespace

void nextTurn(QObject* context, std::function<void()> run) {
    auto* timer = new QTimer(context);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, context, [timer, run = std::move(run)] {
        timer->deleteLater();
        run();
    });
    timer->start(0);
}

void afterFirstFrame(QWidget* widget, std::function<void()> run) {
    QWidget* top = widget->window();
    QWindow* handle = top ? top->windowHandle() : nullptr;
    if (!handle || handle->isExposed()) {
        nextTurn(widget, std::move(run));
        return;
    }
    new FirstFrameWatch(handle, widget, std::move(run));
}

}  // namespace window_shell
