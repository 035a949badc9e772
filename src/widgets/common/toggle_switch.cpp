/*
 * Paints a checkable button as a rounded track with a round thumb. m_position runs from 0 (off) to
 * 1 (on) and drives both the track's colour blend and the thumb's x. A click goes through
 * nextCheckState and slides over 120 ms. setChecked from code goes through checkStateSet and jumps
 * without a slide. The animation's valueChanged writes m_position and repaints each frame.
 */
#include "widgets/common/toggle_switch.h"

#include <QPainter>
#include <QVariantAnimation>

#include "widgets/common/motion.h"
#include "widgets/theme/app_theme.h"

namespace {

constexpr int kWidth = 44;
constexpr int kHeight = 24;

// Blends each channel linearly and drops alpha, so the result is opaque. For example, black and
// white at t = 0.5 give grey (0.5, 0.5, 0.5).
QColor mix(const QColor& a, const QColor& b, qreal t) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t,
                            a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

}  // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent)
    : QAbstractButton(parent),
      m_activeColour(AppTheme::primary),
      m_motion(new QVariantAnimation(this)) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_motion->setDuration(120);
    m_motion->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_position = value.toReal();
        update();
    });
}

void ToggleSwitch::setActiveColour(const QColor& colour) {
    m_activeColour = colour;
    update();
}

QSize ToggleSwitch::sizeHint() const {
    // The 2 px spare on each side leaves room for the focus ring, which reaches 1 px outside the
    // track with a 3 px pen.
    return {kWidth + 4, kHeight + 4};
}

// The whole widget counts as a hit, including the margin around the track.
bool ToggleSwitch::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

void ToggleSwitch::checkStateSet() {
    // Set from code: no slide, the switch simply shows the new state.
    m_motion->stop();
    m_position = isChecked() ? 1.0 : 0.0;
    update();
}

void ToggleSwitch::nextCheckState() {
    QAbstractButton::nextCheckState();
    animateTo(isChecked());
}

void ToggleSwitch::animateTo(bool on) {
    m_motion->stop();
    // With animations off, the thumb jumps straight to its end.
    if (!Motion::animationsEnabled()) {
        m_position = on ? 1.0 : 0.0;
        update();
        return;
    }
    // The slide starts from the current position, so a second click mid-slide turns the thumb back
    // from where it stands.
    m_motion->setStartValue(m_position);
    m_motion->setEndValue(on ? 1.0 : 0.0);
    m_motion->start();
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The track is 44 by 24 at x = 2 and is centred vertically in whatever height the widget gets.
    const QRectF track(2, (height() - kHeight) / 2.0, kWidth, kHeight);
    QColor off = AppTheme::outline;
    QColor on = m_activeColour;
    if (!isEnabled()) {
        off = AppTheme::border;
        on.setAlphaF(0.4);
    }
    if (hasFocus()) {
        QColor ring = m_activeColour;
        ring.setAlphaF(0.35);
        p.setPen(QPen(ring, 3));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track.adjusted(-1, -1, 1, 1), kHeight / 2.0 + 1, kHeight / 2.0 + 1);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(mix(off, on, m_position));
    p.drawRoundedRect(track, kHeight / 2.0, kHeight / 2.0);
    const qreal d = kHeight - 6;
    // The thumb is 18 px across (24 − 6) and inset 3 px, so its left edge runs from 5 to 5 + (44 −
    // 6 − 18) = 25.
    const qreal x = track.left() + 3 + (track.width() - 6 - d) * m_position;
    p.setBrush(isEnabled() ? Qt::white : AppTheme::surfaceMuted);
    p.drawEllipse(QRectF(x, track.top() + 3, d, d));
}
