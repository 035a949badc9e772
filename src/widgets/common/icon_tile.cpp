/*
 * A label that paints its own rounded fill and then lets QLabel draw the centred icon pixmap on
 * top of it. setFill changes the colour and repaints.
 */
#include "widgets/common/icon_tile.h"

#include <QPainter>

#include "widgets/common/app_icons.h"

IconTile::IconTile(const QString& icon, const QColor& iconColour, int iconSize, const QColor& fill,
                   int side, int radius, QWidget* parent)
    : QLabel(parent), m_fill(fill), m_radius(radius) {
    setFixedSize(side, side);
    setAlignment(Qt::AlignCenter);
    // An empty icon name leaves a bare tile.
    if (!icon.isEmpty())
        setPixmap(AppIcons::pixmap(icon, iconColour, iconSize,
                                   parent ? parent->devicePixelRatioF() : devicePixelRatioF()));
}

void IconTile::setFill(const QColor& fill) {
    m_fill = fill;
    update();
}

void IconTile::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        painter.drawRoundedRect(rect(), m_radius, m_radius);
    }
    QLabel::paintEvent(event);
}
