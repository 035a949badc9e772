/*
 * Fills the widget's whole rectangle with a diagonal gradient from the top-left to the
 * bottom-right corner. It uses three theme greens, with successStrong at the midpoint.
 */
#include "screens/auth/brand_gradient_background.h"
#include "widgets/theme/app_theme.h"

#include <QLinearGradient>
#include <QPainter>

BrandGradientBackground::BrandGradientBackground(QWidget* parent) : QWidget(parent) {}

void BrandGradientBackground::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0.0, AppTheme::success);
    gradient.setColorAt(0.5, AppTheme::successStrong);
    gradient.setColorAt(1.0, AppTheme::successDark);
    p.fillRect(rect(), gradient);
}
