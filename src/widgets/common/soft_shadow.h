#pragma once

#include <QColor>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QWidget>

// The blurred shadow under a card, painted by a sibling just behind it from
// a picture made once. A blur effect on the card itself
// (QGraphicsDropShadowEffect) renders the card offscreen and blurs it again
// at every repaint of the card or of anything it overlaps: a list of
// company cards cost most of a frame each time it was drawn. The shadow
// follows the card's place and visibility and lets the mouse through; the
// card's parent must leave room for it around the card.
class SoftShadow : public QWidget {
public:
    // Under `card`, in `card`'s parent: a rounded shape of `cornerRadius`,
    // blurred over `blur` pixels, moved by `offset`, in `colour`.
    SoftShadow(QWidget* card, int cornerRadius, int blur, QPoint offset, QColor colour);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    QPixmap picture();
    int pieceMargin() const;

    QPointer<QWidget> m_card;
    int m_radius;
    int m_blur;
    QPoint m_offset;
    QColor m_colour;
    QPixmap m_picture;
};
