/*
 * A combo box that lets the base class paint itself, then draws a themed drop-down arrow pixmap
 * over it at a fixed inset from the right edge. Wheel events are ignored, so they travel to the
 * parent instead of changing the choice.
 */
#include "widgets/common/icon_arrow_combo_box.h"
#include "widgets/theme/app_theme.h"

#include <QPainter>
#include <QWheelEvent>

#include "widgets/common/app_icons.h"

namespace {
constexpr int kArrowSize = 24;
}  // namespace

IconArrowComboBox::IconArrowComboBox(int rightInset, QWidget* parent)
    : QComboBox(parent), m_rightInset(rightInset) {
    setFocusPolicy(Qt::StrongFocus);
}

void IconArrowComboBox::wheelEvent(QWheelEvent* event) {
    // Left to the parents, so the form around it scrolls, also without the
    // application's manners installed.
    event->ignore();
}

void IconArrowComboBox::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    QPainter p(this);
    const QPixmap arrow = AppIcons::pixmap(QStringLiteral("arrow_drop_down"), AppTheme::textSubtle,
                                           kArrowSize, devicePixelRatioF());
    // The arrow is centred vertically: a height of 40 puts the 24-pixel arrow at y = 8.
    p.drawPixmap(QRect(width() - m_rightInset, (height() - kArrowSize) / 2, kArrowSize, kArrowSize),
                 arrow);
}
