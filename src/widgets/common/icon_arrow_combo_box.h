#pragma once

#include <QComboBox>

// A drop-down whose arrow is drawn from the icon font, `rightInset` px from
// its right edge: a style sheet cannot name a font glyph, and the style's own
// framed arrow box cuts into a rounded border. Its style sheet must hide the
// style's arrow ("QComboBox::down-arrow { image: none; width: 0; height: 0; }").
// The mouse wheel never changes its choice, focused or not: it scrolls the
// page around it (the open list scrolls itself). Focus comes by click or Tab.
class IconArrowComboBox : public QComboBox {
public:
    explicit IconArrowComboBox(int rightInset, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int m_rightInset;
};
