/*
 * Paints a fading shadow strip as a sibling placed just under a bar. The constructor watches the
 * bar and its parent, follow() copies the bar's place and width and keeps the strip on top, and
 * paintEvent fills it with a black gradient.
 */
#include "widgets/common/edge_shadow.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

EdgeShadow::EdgeShadow(QWidget* bar, int depth, int alpha)
    : QWidget(bar->parentWidget()), m_bar(bar), m_depth(depth), m_alpha(alpha) {
    setObjectName(QStringLiteral("edgeShadow"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    bar->installEventFilter(this);
    // The parent is watched too, so children added later do not cover the strip.
    if (parentWidget()) parentWidget()->installEventFilter(this);
    follow();
}

bool EdgeShadow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_bar) {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
                follow();
                break;
            default:
                break;
        }
    } else if (watched == parentWidget() && event->type() == QEvent::ChildAdded) {
        // A page added later would stack above the strip: it comes back on
        // top once the child is in place.
        QTimer::singleShot(0, this, [this] { raise(); });
    }
    return QWidget::eventFilter(watched, event);
}

void EdgeShadow::follow() {
    if (!m_bar || !parentWidget()) return;
    setGeometry(m_bar->x(), m_bar->y() + m_bar->height(), m_bar->width(), m_depth);
    // isVisibleTo the parent follows the bar's own shown state even while the parent itself is
    // hidden.
    setVisible(m_bar->isVisibleTo(parentWidget()));
    raise();
}

void EdgeShadow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient fade(0, 0, 0, height());
    fade.setColorAt(0.0, QColor(0, 0, 0, m_alpha));
    // A third of the starting alpha at 40% of the depth: with 60 that is 20, falling to nothing at
    // the far edge.
    fade.setColorAt(0.4, QColor(0, 0, 0, m_alpha / 3));
    fade.setColorAt(1.0, QColor(0, 0, 0, 0));
    painter.fillRect(rect(), fade);
}
