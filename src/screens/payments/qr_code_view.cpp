/*
 * Draws a QR code for a text as a crisp image. The text is encoded once in the constructor.
 * modulePixels picks a whole number of device pixels per module and leaves room for the quiet
 * zone. paintEvent builds a one-bit image of the matrix and draws it, scaled by that factor and
 * centred, in device-pixel coordinates.
 */
#include "screens/payments/qr_code_view.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
constexpr int kQuietModules = 4;
}

QrCodeView::QrCodeView(const QString& text, int side, QWidget* parent)
    : QWidget(parent), m_text(text), m_matrix(encodeQrCode(text)), m_side(side) {
    setObjectName(QStringLiteral("pixQrCode"));
    setFixedSize(side, side);
    setAccessibleName(QStringLiteral("QR Code do PIX"));
}

int QrCodeView::modulePixels(qreal devicePixelRatio) const {
    if (m_matrix.isEmpty()) return 0;
    const int devicePixels = int(std::floor(m_side * devicePixelRatio));
    // The quiet zone on both sides counts in the division, so side 250 at ratio 2 gives 500 device
    // pixels, and a 25-module matrix gets 500 / (25 + 8) = 15 pixels per module.
    return std::max(1, devicePixels / (m_matrix.size + 2 * kQuietModules));
}

void QrCodeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (m_matrix.isEmpty()) return;
    const qreal dpr = devicePixelRatioF();
    const int scale = modulePixels(dpr);
    const int n = m_matrix.size;
    // Drawn in device pixels: one image pixel per module, scaled by a whole factor.
    QImage image(n, n, QImage::Format_Mono);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) image.setPixel(x, y, m_matrix.dark(x, y) ? 1 : 0);
    const int device = int(std::floor(m_side * dpr));
    const int drawn = n * scale;
    // With those numbers 25 × 15 = 375 pixels are drawn at offset (500 − 375) / 2 = 62, which is
    // more than the 60 pixels of four modules.
    const int offset = (device - drawn) / 2;
    painter.save();
    // Undoing the ratio lets the target rect be given in device pixels; with smoothing off, each
    // module becomes a solid pixel block.
    painter.scale(1.0 / dpr, 1.0 / dpr);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(offset, offset, drawn, drawn), image);
    painter.restore();
}
