/*
 * Draws an indeterminate spinner driven by one looping animation value t from 0 to 1 over 1.4 s.
 * Each value change asks for a repaint, and paintEvent turns t into the arc's start angle and
 * sweep. The animation starts on show and stops on hide, so a hidden spinner never repaints.
 */
#include "widgets/common/circular_progress_indicator.h"

#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

#include "widgets/theme/app_theme.h"

namespace {
constexpr int kCycleMs = 1400;
}

CircularProgressIndicator::CircularProgressIndicator(int diameter, qreal strokeWidth,
                                                     const QColor& color, QWidget* parent)
    : QWidget(parent),
      m_diameter(diameter),
      m_strokeWidth(strokeWidth),
      m_color(color),
      m_spin(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("circularProgressIndicator"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(1.0);
    m_spin->setDuration(kCycleMs);
    // A loop count of -1 makes the animation repeat until it is stopped.
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

QColor CircularProgressIndicator::color() const {
    return m_color.isValid() ? m_color : AppTheme::primary;
}

void CircularProgressIndicator::setColor(const QColor& color) {
    m_color = color;
    update();
}

QSize CircularProgressIndicator::sizeHint() const {
    return {m_diameter, m_diameter};
}

void CircularProgressIndicator::paintEvent(QPaintEvent*) {
    const qreal t = m_spin->currentValue().toDouble();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color(), m_strokeWidth);
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    // The full stroke width is taken off, as half the pen falls outside the path: diameter 36 with
    // stroke 4 gives a 32 px arc square, centred.
    const qreal side = std::min(width(), height()) - m_strokeWidth;
    const QRectF arc((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    // The arc grows to three quarters and shrinks back while the whole turns.
    const qreal sweep = 270.0 - 210.0 * (0.5 - 0.5 * std::cos(t * 2.0 * M_PI));
    // The start sets off at 12 o'clock and turns two full circles clockwise each cycle; drawArc
    // takes sixteenths of a degree, and the negative sweep runs clockwise.
    const qreal start = 90.0 - t * 720.0;
    p.drawArc(arc, qRound(start * 16), qRound(-sweep * 16));
}

void CircularProgressIndicator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_spin->start();
}

void CircularProgressIndicator::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_spin->stop();
}
