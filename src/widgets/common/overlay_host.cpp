/*
 * Attaches one OverlayHost to a top-level widget through a dynamic property, and stretches every
 * route over it when it resizes. Routes join through attach and leave through detach, which keep
 * their stacking above the page, with the snack bar raised over them. It follows the application's
 * focus changes and pulls the keyboard back into the top open route when focus lands on the page
 * beneath. detach stamps the time of closing, so window clicks are refused for a moment after the
 * last route goes. freeArea reports how much of the target the resting surfaces leave uncovered.
 */
#include "widgets/common/overlay_host.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "widgets/common/app_window.h"
#include "widgets/common/modal_route.h"
#include "widgets/common/snack_bar.h"

namespace {
// Holds the host on its target, so forTarget finds it again instead of making a second one.
const char kHostProperty[] = "_quorvelOverlayHost";
// A check of where the keyboard is waits in the event loop.
const char kKeyboardCheckQueued[] = "_quorvelKeyboardCheckQueued";

OverlayHost* attachedHost(const QWidget* target) {
    if (!target) return nullptr;
    return qobject_cast<OverlayHost*>(target->property(kHostProperty).value<QObject*>());
}
}  // namespace

// Parented to the target, so the host is deleted with its window.
OverlayHost::OverlayHost(QWidget* target) : QObject(target), m_target(target) {
    setObjectName(QStringLiteral("overlayHost"));
    target->setProperty(kHostProperty, QVariant::fromValue<QObject*>(this));
    target->installEventFilter(this);
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            ModalRoute* top = topRoute();
            if (!top) return;
            if (now) {
                keepKeyboardInTopRoute(now);
                return;
            }
            // The focus goes to nothing while a widget is destroyed: the
            // keyboard is taken back once that is over, from the event loop,
            // never from inside the destruction.
            if (property(kKeyboardCheckQueued).toBool()) return;
            setProperty(kKeyboardCheckQueued, true);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    setProperty(kKeyboardCheckQueued, false);
                    // The focus is read again when the check runs, not taken from the signal.
                    keepKeyboardInTopRoute(QApplication::focusWidget());
                },
                Qt::QueuedConnection);
        });
}

void OverlayHost::keepKeyboardInTopRoute(QWidget* now) {
    ModalRoute* top = topRoute();
    // A route kept open but not drawn (a panel while its section is narrow) holds nothing.
    if (!top || !top->isVisible()) return;
    if (now) {
        if (top->isAncestorOf(now)) {
            top->noteFocus(now);
            return;
        }
        // Only this window's page beneath counts: other windows (a file
        // dialog, a drop-down's list) and the messages above stay reachable.
        if (!m_target->isAncestorOf(now) && now != m_target) return;
        if (m_messenger && m_messenger->currentSnackBar() &&
            m_messenger->currentSnackBar()->isAncestorOf(now))
            return;
        // Focus inside a route that is itself closing is left where it is.
        if (ModalRoute* owner = ModalRoute::enclosing(now); owner && owner->isClosing()) return;
    } else if (!m_target->isActiveWindow()) {
        return;
    }
    top->takeKeyboard();
}

OverlayHost::~OverlayHost() = default;

OverlayHost* OverlayHost::forTarget(QWidget* target) {
    if (!target) return nullptr;
    if (OverlayHost* host = attachedHost(target)) return host;
    return new OverlayHost(target);
}

OverlayHost* OverlayHost::of(const QWidget* context) {
    // Without a context, the application window's host comes first, then the active window's.
    QWidget* window = context ? context->window() : nullptr;
    if (!window) {
        if (AppWindow* app = AppWindow::instance()) return app->overlayHost();
        window = QApplication::activeWindow();
    }
    if (!window) return nullptr;
    // An AppWindow keeps its own host. Any other window gets one attached on first use.
    if (auto* app = qobject_cast<AppWindow*>(window)) return app->overlayHost();
    return forTarget(window);
}

QList<ModalRoute*> OverlayHost::routes() const {
    QList<ModalRoute*> list;
    for (const auto& route : m_routes)
        if (route) list.append(route);
    return list;
}

ModalRoute* OverlayHost::topRoute() const {
    // Closing routes are skipped, so while one is exiting, the route beneath already counts as the
    // top.
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it)
        if (*it && !(*it)->isClosing()) return *it;
    return nullptr;
}

SnackBarMessenger* OverlayHost::messenger() {
    if (!m_messenger) m_messenger = new SnackBarMessenger(this);
    return m_messenger;
}

void OverlayHost::closeAll() {
    const auto open = routes();
    // Closes from the top down. A route already closing ignores a second close.
    for (auto it = open.rbegin(); it != open.rend(); ++it) (*it)->close();
}

QRect OverlayHost::freeArea() const {
    QRect area = m_target->rect();
    for (ModalRoute* route : routes()) {
        if (route->isClosing()) continue;
        // Where the surface rests once in place, not where the motion has it now.
        const QRect surface = route->restingGeometry();
        if (surface.isEmpty()) continue;
        // A side panel may leave the title bar above it free.
        const bool againstRight = surface.right() >= area.right() &&
                                  surface.top() <= area.top() + area.height() / 4 &&
                                  surface.bottom() >= area.bottom();
        const bool againstBottom = surface.bottom() >= area.bottom();
        // A right-side panel is checked first. A surface starting at the left edge falls through:
        // a sheet whose top is at 500 sets the bottom to 499.
        if (againstRight && surface.left() > area.left())
            area.setRight(surface.left() - 1);
        else if (againstBottom && surface.top() > area.top())
            area.setBottom(surface.top() - 1);
    }
    return area;
}

bool OverlayHost::swallowsWindowClicks() const {
    if (!routes().isEmpty()) return true;
    // A negative m_clickGuardMs means the system double-click interval. Within that time after the
    // last detach, clicks are still swallowed, so the second click of a double click that closed a
    // modal does not reach the page.
    const int guard = m_clickGuardMs >= 0 ? m_clickGuardMs : QApplication::doubleClickInterval();
    return m_lastClosing.isValid() && m_lastClosing.elapsed() < guard;
}

void OverlayHost::noteClosing() {
    m_lastClosing.start();
}

void OverlayHost::attach(ModalRoute* route) {
    // Destroyed routes are pruned first, and a route attached twice appears only once.
    m_routes.removeAll(nullptr);
    if (!m_routes.contains(route)) m_routes.append(route);
    restack();
    emit routesChanged();
}

void OverlayHost::detach(ModalRoute* route) {
    noteClosing();
    m_routes.removeAll(route);
    m_routes.removeAll(nullptr);
    emit routesChanged();
}

void OverlayHost::restack() {
    // Raising in list order leaves the last attached route on top, with the snack bar above them
    // all.
    for (const auto& route : m_routes)
        if (route) route->raise();
    if (m_messenger) m_messenger->raiseCurrent();
    emit restacked();
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_target && event->type() == QEvent::Resize) {
        // Each route is kept covering the whole target.
        for (const auto& route : m_routes)
            if (route) route->setGeometry(m_target->rect());
        emit targetResized();
    }
    return QObject::eventFilter(watched, event);
}
