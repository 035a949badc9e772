#include "platform/ui/window_shell.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <deque>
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

namespace {

// Jobs asked for in one turn run one per later turn. Zero timers that fall
// due together all fire in one pass of the event loop, back to back, so two
// pieces of deferred work asked for while building a page (a section and a
// check after it) would make one stall again.
class TurnQueue : public QObject {
public:
    explicit TurnQueue(QObject* parent) : QObject(parent) {
        m_timer.setSingleShot(true);
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, &TurnQueue::runNext);
    }
    void add(QObject* context, std::function<void()> run) {
        m_jobs.push_back({context, std::move(run)});
        // Started afresh: a timer already due could otherwise fire later in
        // this same pass and run the job in the turn that asked for it.
        m_timer.start();
    }

private:
    void runNext() {
        while (!m_jobs.empty()) {
            Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            if (!job.context) continue;  // its owner is gone: no turn spent on it
            if (!m_jobs.empty()) m_timer.start();
            job.run();
            return;
        }
    }

    struct Job {
        QPointer<QObject> context;
        std::function<void()> run;
    };
    std::deque<Job> m_jobs;
    QTimer m_timer;
};

}  // namespace

void nextTurn(QObject* context, std::function<void()> run) {
    // The window's thread only: the queue's timer runs there.
    Q_ASSERT(context->thread() == QCoreApplication::instance()->thread());
    static QPointer<TurnQueue> queue;
    if (!queue) queue = new TurnQueue(QCoreApplication::instance());
    queue->add(context, std::move(run));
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
