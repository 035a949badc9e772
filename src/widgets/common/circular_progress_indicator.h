#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

// An indeterminate circular spinner: an arc that turns and breathes. It runs
// only while shown.
class CircularProgressIndicator : public QWidget {
    Q_OBJECT
public:
    explicit CircularProgressIndicator(int diameter = 36, qreal strokeWidth = 4,
                                       const QColor& color = QColor(), QWidget* parent = nullptr);

    int diameter() const { return m_diameter; }
    qreal strokeWidth() const { return m_strokeWidth; }
    // Invalid: the theme's primary colour.
    QColor color() const;
    void setColor(const QColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_diameter;
    qreal m_strokeWidth;
    QColor m_color;
    QVariantAnimation* m_spin;
};
