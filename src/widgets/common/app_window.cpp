#include "widgets/common/app_window.h"

#include <QCloseEvent>
#include <QDebug>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "widgets/common/leave_guard.h"
#include "widgets/common/modal_route.h"
#include "widgets/common/navigator.h"
#include "widgets/common/overlay_host.h"

namespace {

QPointer<AppWindow>& current() {
    static QPointer<AppWindow> window;
    return window;
}

// An invisible strip along one edge or corner of the frameless window that
// resizes it. The desktop shell does the resizing when it can; otherwise the
// strip follows the pointer itself, keeping the window's minimum size.
class EdgeGrip : public QWidget {
public:
    EdgeGrip(Qt::Edges edges, AppWindow* window) : QWidget(window), m_edges(edges) {
        setObjectName(QStringLiteral("resizeEdge"));
        setProperty("edges", int(edges));
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
        const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
        if (horizontal && vertical) {
            const bool falling =
                edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
            setCursor(falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
        } else {
            setCursor(horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        }
    }

    Qt::Edges edges() const { return m_edges; }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        event->accept();
        QWidget* w = window();
        QWindow* handle = w->windowHandle();
        m_manual = !(handle && handle->startSystemResize(m_edges));
        m_pressGlobal = event->globalPosition().toPoint();
        m_start = w->geometry();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!m_manual || !(event->buttons() & Qt::LeftButton)) return;
        QWidget* w = window();
        const QPoint d = event->globalPosition().toPoint() - m_pressGlobal;
        const QSize min = w->minimumSize();
        QRect g = m_start;
        if (m_edges & Qt::LeftEdge)
            g.setLeft(std::min(m_start.left() + d.x(), m_start.right() - min.width() + 1));
        if (m_edges & Qt::RightEdge)
            g.setRight(std::max(m_start.right() + d.x(), m_start.left() + min.width() - 1));
        if (m_edges & Qt::TopEdge)
            g.setTop(std::min(m_start.top() + d.y(), m_start.bottom() - min.height() + 1));
        if (m_edges & Qt::BottomEdge)
            g.setBottom(std::max(m_start.bottom() + d.y(), m_start.top() + min.height() - 1));
        w->setGeometry(g);
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_manual = false; }

private:
    Qt::Edges m_edges;
    bool m_manual = false;
    QPoint m_pressGlobal;
    QRect m_start;
};

}  // namespace

AppWindow::AppWindow(QWidget* parent) : QWidget(parent), m_navigator(new Navigator(this)) {
    current() = this;
    setObjectName(QStringLiteral("appWindow"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    setMinimumSize(kMinWidth, kMinHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_navigator);

    m_overlayHost = new OverlayHost(this);
    for (Qt::Edges edges :
         {Qt::Edges(Qt::LeftEdge), Qt::Edges(Qt::RightEdge), Qt::Edges(Qt::TopEdge),
          Qt::Edges(Qt::BottomEdge), Qt::TopEdge | Qt::LeftEdge, Qt::TopEdge | Qt::RightEdge,
          Qt::BottomEdge | Qt::LeftEdge, Qt::BottomEdge | Qt::RightEdge})
        m_edges.append(new EdgeGrip(edges, this));
    // The edges stay above every overlay, so a window with a panel open can
    // still be resized.
    connect(m_overlayHost, &OverlayHost::restacked, this, &AppWindow::raiseEdges);
    placeEdges();
}

AppWindow* AppWindow::instance() {
    return current();
}

void AppWindow::setUpWindow() {
    setMinimumSize(kMinWidth, kMinHeight);
    // 1280 by 800 on a 1366 by 768 screen lost the title bar and the bottom
    // row off the screen: the window keeps within the area the desktop leaves.
    QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    if (shown)
        setGeometry(startGeometry(shown->availableGeometry()));
    else
        resize(kWidth, kHeight);
    setWindowTitle(QStringLiteral("Quorvel - Sistema de Gestão"));
    show();
    qDebug().noquote() << "✅ Janela configurada";
}

QRect AppWindow::startGeometry(const QRect& available) {
    const QSize size(std::max(kMinWidth, std::min(kWidth, available.width())),
                     std::max(kMinHeight, std::min(kHeight, available.height())));
    QRect placed(QPoint(0, 0), size);
    placed.moveCenter(available.center());
    // A screen smaller than the minimum: the title bar stays reachable.
    placed.moveLeft(std::max(placed.left(), available.left()));
    placed.moveTop(std::max(placed.top(), available.top()));
    return placed;
}

void AppWindow::keyPressEvent(QKeyEvent* event) {
    // Escape that no control used: the topmost overlay goes first, then the page.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (ModalRoute* top = m_overlayHost->topRoute()) {
            top->requestDismiss();
            event->accept();
            return;
        }
        if (m_navigator->canPop()) {
            m_navigator->requestPop();
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void AppWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeEdges();
}

void AppWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) placeEdges();
}

void AppWindow::placeEdges() {
    // A maximised or full-screen window has no edges to drag.
    const bool resizable = !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    const int m = kResizeMargin;
    const int w = width();
    const int h = height();
    for (QWidget* widget : std::as_const(m_edges)) {
        auto* grip = static_cast<EdgeGrip*>(widget);
        const Qt::Edges e = grip->edges();
        QRect r;
        if (e == Qt::LeftEdge)
            r = {0, m, m, h - 2 * m};
        else if (e == Qt::RightEdge)
            r = {w - m, m, m, h - 2 * m};
        else if (e == Qt::TopEdge)
            r = {m, 0, w - 2 * m, m};
        else if (e == Qt::BottomEdge)
            r = {m, h - m, w - 2 * m, m};
        else if (e == (Qt::TopEdge | Qt::LeftEdge))
            r = {0, 0, m, m};
        else if (e == (Qt::TopEdge | Qt::RightEdge))
            r = {w - m, 0, m, m};
        else if (e == (Qt::BottomEdge | Qt::LeftEdge))
            r = {0, h - m, m, m};
        else
            r = {w - m, h - m, m, m};
        grip->setGeometry(r);
        grip->setVisible(resizable);
    }
    raiseEdges();
}

void AppWindow::raiseEdges() {
    for (QWidget* grip : std::as_const(m_edges)) grip->raise();
}

void AppWindow::closeEvent(QCloseEvent* event) {
    if (m_closeConfirmed || !leavingNeedsAsking(this)) {
        QWidget::closeEvent(event);
        return;
    }
    // The answer comes from a dialog: hold the window open meanwhile and close
    // again once every changed form, and whatever else the window holds (an
    // open cart), may be left.
    event->ignore();
    if (m_askingToClose) return;
    m_askingToClose = true;
    auto ask = [](QPointer<AppWindow> self) -> QCoro::Task<> {
        bool leave = false;
        try {
            leave = co_await confirmLeaving(self.data());
        } catch (...) {
            qWarning().noquote() << "❌ Erro ao confirmar o fechamento da janela";
        }
        if (!self) co_return;
        self->m_askingToClose = false;
        if (!leave) co_return;
        // Closed from the event loop: an answer given at once (nothing to ask)
        // arrives inside this close event, where a second close is ignored.
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (!self) return;
                self->m_closeConfirmed = true;
                self->close();
                self->m_closeConfirmed = false;
            },
            Qt::QueuedConnection);
    };
    auto task = ask(QPointer<AppWindow>(this));
    Q_UNUSED(task);
}
