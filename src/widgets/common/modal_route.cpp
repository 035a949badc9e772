#include "widgets/common/modal_route.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "widgets/common/app_window.h"
#include "widgets/common/leave_guard.h"
#include "widgets/common/motion.h"
#include "widgets/common/overlay_host.h"
#include "widgets/common/reader_keys.h"
#include "widgets/common/window_chrome.h"

// The dimming layer under a modal's surface. It takes every click outside
// the surface and paints the surface's shadow.
class ModalBarrier : public QWidget {
public:
    explicit ModalBarrier(ModalRoute* route) : QWidget(route), m_route(route) {
        setObjectName(QStringLiteral("modalBarrier"));
        setAccessibleName(route->options().barrierLabel);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        m_pressed = event->button() == Qt::LeftButton;
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        if (!std::exchange(m_pressed, false) || event->button() != Qt::LeftButton) return;
        if (!rect().contains(event->position().toPoint())) return;
        m_route->requestDismiss();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const qreal progress = std::clamp(m_route->progress(), 0.0, 1.0);
        QColor colour = m_route->options().barrierColor;
        colour.setAlphaF(colour.alphaF() * progress);
        if (colour.alpha() > 0) p.fillRect(rect(), colour);
        paintShadow(p, progress);
    }

private:
    void paintShadow(QPainter& p, qreal progress) {
        ModalSurface* surface = m_route->surface();
        const int elevation = surface->elevation();
        if (elevation <= 0 || !surface->isVisible()) return;
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF box = surface->geometry();
        const int blur = std::min(24, elevation);
        const qreal offset = elevation / 4.0;
        // Stacked translucent outlines grow darker towards the surface's edge.
        const qreal layerAlpha = 0.28 / blur * std::min(1.0, progress * 2);
        for (int i = blur; i >= 1; --i) {
            const QRectF r = box.adjusted(-i, -i + offset, i, i + offset);
            p.fillPath(surface->shape(r), QColor::fromRgbF(0, 0, 0, layerAlpha));
        }
    }

    ModalRoute* m_route;
    bool m_pressed = false;
};

ModalSurface::ModalSurface(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("modalSurface"));
}

void ModalSurface::setBackground(const QColor& colour) {
    m_background = colour;
    update();
}

void ModalSurface::setCornerRadii(qreal topLeft, qreal topRight, qreal bottomRight,
                                  qreal bottomLeft) {
    m_radii[0] = topLeft;
    m_radii[1] = topRight;
    m_radii[2] = bottomRight;
    m_radii[3] = bottomLeft;
    update();
}

void ModalSurface::setElevation(int elevation) {
    m_elevation = elevation;
}

QPainterPath ModalSurface::shape(const QRectF& r) const {
    const auto [tl, tr, br, bl] = m_radii;
    QPainterPath path;
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    if (tr > 0) path.arcTo(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr, 90, -90);
    path.lineTo(r.right(), r.bottom() - br);
    if (br > 0) path.arcTo(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br, 0, -90);
    path.lineTo(r.left() + bl, r.bottom());
    if (bl > 0) path.arcTo(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl, 270, -90);
    path.lineTo(r.left(), r.top() + tl);
    if (tl > 0) path.arcTo(r.left(), r.top(), 2 * tl, 2 * tl, 180, -90);
    path.closeSubpath();
    return path;
}

void ModalSurface::paintEvent(QPaintEvent*) {
    if (m_background.alpha() == 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(shape(QRectF(rect())), m_background);
}

ModalRoute::ModalRoute(QWidget* content, ModalOptions options)
    : QWidget(nullptr),
      m_options(std::move(options)),
      m_content(content),
      m_surface(nullptr),
      m_barrier(nullptr),
      m_animation(new QVariantAnimation(this)) {
    setObjectName(m_options.objectName.isEmpty() ? QStringLiteral("modalRoute")
                                                 : m_options.objectName);
    // It takes the keyboard only when given it (content without controls),
    // never from a click: a click on its text or on the dimmed page would
    // move the keyboard off its button to where Enter and Escape do nothing.
    setFocusPolicy(Qt::TabFocus);
    m_barrier = new ModalBarrier(this);
    m_surface = new ModalSurface(this);
    m_surface->installEventFilter(this);
    auto* layout = new QVBoxLayout(m_surface);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_content) {
        m_content->setParent(m_surface);
        layout->addWidget(m_content);
    }
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(std::max(0, m_options.durationMs));
    m_animation->setEasingCurve(m_options.curve);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { applyProgress(value.toDouble()); });
    connect(m_animation, &QVariantAnimation::finished, this, &ModalRoute::onAnimationFinished);
    hide();
}

ModalRoute::~ModalRoute() {
    // Torn down with its window: whoever awaits it gets no value.
    m_completer.complete(QVariant());
    if (m_host) m_host->detach(this);
}

OverlayHost* ModalRoute::host() const {
    return m_host.data();
}

ModalRoute* ModalRoute::enclosing(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* route = qobject_cast<ModalRoute*>(const_cast<QWidget*>(w))) return route;
    return nullptr;
}

void ModalRoute::open(OverlayHost* host) {
    if (m_host) return;
    m_host = host ? host : (m_options.host ? m_options.host : OverlayHost::of());
    Q_ASSERT_X(m_host, "ModalRoute", "no window to open over");
    if (!m_host) {
        m_completer.complete(QVariant());
        deleteLater();
        return;
    }
    m_previousFocus = QApplication::focusWidget();
    m_readerRunAtOpen = reader_keys::currentRun();
    // Opened over another route: the focus goes back to where that one keeps it.
    if (ModalRoute* below = m_host->topRoute();
        below && m_previousFocus && !below->isAncestorOf(m_previousFocus))
        m_previousFocus = below->keyboardTarget();
    setParent(m_host->target());
    setGeometry(m_host->target()->rect());
    m_host->attach(this);
    show();
    applyProgress(0);
    // The caller's choice, else the control the content names as its own
    // focus (its first field or main button), else its first control that
    // Tab reaches, else the modal itself: never nothing, so typed keys and
    // Enter always land inside it.
    QWidget* focus = m_options.focus && isAncestorOf(m_options.focus) ? m_options.focus
                     : m_content && m_content->focusProxy()           ? m_content
                                                                      : firstControl();
    m_openingFocus = focus;
    focus->setFocus(Qt::OtherFocusReason);
    m_animation->setDirection(QAbstractAnimation::Forward);
    Motion::start(m_animation);
}

QWidget* ModalRoute::firstControl() {
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            return w;
    }
    return this;
}

QWidget* ModalRoute::keyboardTarget() const {
    for (QWidget* w : {m_lastFocus.data(), m_openingFocus.data()}) {
        if (w && isAncestorOf(w) && w->isVisibleTo(const_cast<ModalRoute*>(this)) && w->isEnabled())
            return w;
    }
    return const_cast<ModalRoute*>(this);
}

void ModalRoute::takeKeyboard() {
    keyboardTarget()->setFocus(Qt::OtherFocusReason);
}

void ModalRoute::handOverFocus() {
    // A route above this one keeps the keyboard; it is told where the focus
    // goes once it closes, since this route's controls will be gone by then.
    ModalRoute* above = nullptr;
    if (m_host) {
        const QList<ModalRoute*> open = m_host->routes();
        for (qsizetype i = open.indexOf(this) + 1; i < open.size(); ++i)
            if (!open.at(i)->isClosing()) above = open.at(i);
    }
    if (above) {
        if (!above->previousFocus() || isAncestorOf(above->previousFocus()))
            above->setPreviousFocus(m_previousFocus);
        return;
    }
    if (m_previousFocus && m_previousFocus->isVisible() && m_previousFocus->isEnabled())
        m_previousFocus->setFocus(Qt::OtherFocusReason);
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !isAncestorOf(focused)) return;
    // The control it came from is gone or shut: a route beneath takes the
    // keyboard, else the window, whose page then puts it where it belongs.
    if (m_host) {
        if (ModalRoute* below = m_host->topRoute(); below && below != this) {
            below->takeKeyboard();
            return;
        }
    }
    if (QWidget* w = window()) w->setFocus(Qt::OtherFocusReason);
}

void ModalRoute::close(const QVariant& result) {
    if (m_closing) return;
    m_closing = true;
    m_result = result;
    // What lies beneath takes clicks again while this slides away.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_host) m_host->noteClosing();
    handOverFocus();
    emit closing(result);
    if (m_options.resultTiming == ModalResultTiming::WhenClosingStarts)
        m_completer.complete(result);
    if (!m_host || !isVisible()) {
        finish();
        return;
    }
    m_animation->setDirection(QAbstractAnimation::Backward);
    Motion::start(m_animation);
}

void ModalRoute::requestDismiss() {
    if (m_closing || !m_options.barrierDismissible || m_guardRunning) return;
    if (m_guard) {
        m_guardRunning = true;
        runDismissGuard(QPointer<ModalRoute>(this), m_guard);
        return;
    }
    // A form inside with typed work asks before it goes, as its Cancelar does.
    if (leavingNeedsAsking(m_content)) {
        m_guardRunning = true;
        QPointer<QWidget> content(m_content);
        runDismissGuard(QPointer<ModalRoute>(this), [content] { return confirmLeaving(content); });
        return;
    }
    if (m_options.barrierClosesAtOnce) {
        close();
        finish();
        return;
    }
    close();
}

QCoro::Task<> ModalRoute::runDismissGuard(QPointer<ModalRoute> self,
                                          std::function<QCoro::Task<bool>()> guard) {
    bool mayClose = false;
    try {
        mayClose = co_await guard();
    } catch (...) {
        mayClose = false;
    }
    if (!self) co_return;
    self->m_guardRunning = false;
    if (!mayClose) co_return;
    self->close();
    if (self && self->m_options.barrierClosesAtOnce) self->finish();
}

void ModalRoute::onAnimationFinished() {
    if (m_animation->direction() == QAbstractAnimation::Forward) {
        emit opened();
        return;
    }
    if (m_closing) finish();
}

void ModalRoute::finish() {
    if (m_finished) return;
    m_finished = true;
    m_animation->stop();
    m_completer.complete(m_result);
    hide();
    if (m_host) m_host->detach(this);
    m_host = nullptr;
    emit closed(m_result);
    deleteLater();
}

void ModalRoute::applyProgress(qreal progress) {
    m_progress = progress;
    relayout();
}

void ModalRoute::relayout() {
    m_barrier->setGeometry(rect());
    m_surface->setGeometry(surfaceGeometry(m_progress));
    m_barrier->update();
    if (const QRect resting = restingGeometry(); m_host && resting != m_lastResting) {
        m_lastResting = resting;
        m_host->noteSurfaceMoved();
    }
}

void ModalRoute::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

// A surface counts for what keeps clear of it (a message standing at the
// bottom) only while it is drawn: its resting place is first known while it
// is still hidden, so its showing and hiding are told as moves too.
void ModalRoute::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_host) m_host->noteSurfaceMoved();
}

void ModalRoute::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_host) m_host->noteSurfaceMoved();
}

void ModalRoute::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        requestDismiss();
        event->accept();
        return;
    }
    // Keys never fall through to the page beneath.
    event->accept();
}

bool ModalRoute::focusNextPrevChild(bool next) {
    // Tab cycles within the modal: the page beneath takes no input.
    QList<QWidget*> chain;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            chain.append(w);
    }
    if (chain.isEmpty()) return true;
    int index = chain.indexOf(QApplication::focusWidget());
    index = index < 0 ? (next ? 0 : int(chain.size()) - 1)
                      : (index + (next ? 1 : -1) + int(chain.size())) % int(chain.size());
    chain[index]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool ModalRoute::eventFilter(QObject* watched, QEvent* event) {
    // Content that grows or shrinks (a sheet redrawn with more rows) moves the surface.
    if (watched == m_surface && event->type() == QEvent::LayoutRequest && !m_closing)
        QMetaObject::invokeMethod(this, &ModalRoute::relayout, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

int ModalRoute::chromeTop() const {
    const OverlayHost* layer = host();
    if (!layer || !qobject_cast<const AppWindow*>(layer->target())) return 0;
    return std::min(window_chrome::kHeight, height() / 4);
}
