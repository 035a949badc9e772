#pragma once

#include <QPointer>
#include <QWidget>

// The soft shadow under a bar, painted as a gradient strip just below it in
// its parent. A blur effect on the bar itself (QGraphicsDropShadowEffect)
// renders the whole bar offscreen and blurs it again whenever anything near
// its edge repaints: a progress band under the title bar cost a frame of
// blurring at every step of an export. The strip follows the bar's place
// and visibility and lets the mouse through.
class EdgeShadow : public QWidget {
public:
    // Under `bar`, in `bar`'s parent; `depth` pixels deep, starting at
    // `alpha` (0 to 255) of black.
    explicit EdgeShadow(QWidget* bar, int depth = 6, int alpha = 60);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    QPointer<QWidget> m_bar;
    int m_depth;
    int m_alpha;
};
