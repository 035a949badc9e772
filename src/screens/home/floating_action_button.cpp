#include "screens/home/floating_action_button.h"

#include <QPainter>

#include "widgets/common/app_icons.h"
#include "widgets/common/desktop_manners.h"
#include "widgets/theme/app_theme.h"

FloatingActionButton::FloatingActionButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("floatingActionButton"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // A click leaves the focus where it was, so the ring only ever shows for
    // the keyboard (and not after a panel it opened hands the focus back).
    setFocusPolicy(Qt::TabFocus);
    // A margin around the circle keeps room for its shadow.
    setFixedSize(sizeHint());
}

void FloatingActionButton::setIconName(const QString& icon) {
    m_iconName = icon;
    m_icon = AppIcons::pixmap(icon, Qt::white, 24, devicePixelRatioF());
    update();
}

void FloatingActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(4, 2, kSize, kSize);
    p.setPen(Qt::NoPen);
    for (int i = 3; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, 14));
        p.drawEllipse(circle.adjusted(-i + 1, -i + 3, i - 1, i + 1));
    }
    QColor fill = AppTheme::primary;
    if (isDown())
        fill = fill.darker(115);
    else if (underMouse())
        fill = fill.darker(108);
    p.setBrush(fill);
    p.drawEllipse(circle);
    const QPointF centre = circle.center();
    p.drawPixmap(QRectF(centre.x() - 12, centre.y() - 12, 24, 24), m_icon, m_icon.rect());
    if (desktop_manners::showsFocus(this))
        desktop_manners::paintFocusRing(p, circle.adjusted(-2, -2, 2, 2), kSize / 2.0 + 2,
                                        AppTheme::focusRing);
}
