#include "screens/auth/brand_gradient_background.h"

#include <QLinearGradient>
#include <QPainter>

BrandGradientBackground::BrandGradientBackground(QWidget* parent) : QWidget(parent) {}

void BrandGradientBackground::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0.0, QColor(0x4C, 0xAF, 0x50));
    gradient.setColorAt(0.5, QColor(0x45, 0xA0, 0x49));
    gradient.setColorAt(1.0, QColor(0x38, 0x8E, 0x3C));
    p.fillRect(rect(), gradient);
}
