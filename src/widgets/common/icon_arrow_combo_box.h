#pragma once

#include <QComboBox>

// A drop-down whose arrow is drawn from the icon font, `rightInset` px from
// its right edge: a style sheet cannot name a font glyph, and the style's own
// framed arrow box cuts into a rounded border. Its style sheet must hide the
// style's arrow ("QComboBox::down-arrow { image: none; width: 0; height: 0; }").
class IconArrowComboBox : public QComboBox {
public:
    explicit IconArrowComboBox(int rightInset, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_rightInset;
};
