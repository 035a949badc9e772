#pragma once

#include <QWidget>

#include "platform/qr_code.h"

// A QR code on a white square of `side` logical pixels. Every module is a
// whole number of device pixels, so scanners never meet blurred edges; the
// code sits centred with at least a four-module quiet zone.
class QrCodeView : public QWidget {
    Q_OBJECT
public:
    explicit QrCodeView(const QString& text, int side = 250, QWidget* parent = nullptr);
    const QString& text() const { return m_text; }
    const QrMatrix& matrix() const { return m_matrix; }
    // Device pixels per module at `devicePixelRatio`.
    int modulePixels(qreal devicePixelRatio) const;
    QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QrMatrix m_matrix;
    int m_side;
};
