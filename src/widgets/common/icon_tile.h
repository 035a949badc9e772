#pragma once

#include <QColor>
#include <QLabel>

// An icon centred on a rounded tile of a light fill: the badge of a card, a
// sheet or a green head. The tile paints its own fill, so a colour known only
// at run time (a payment method's, a record kind's) needs no style sheet.
class IconTile : public QLabel {
    Q_OBJECT
public:
    // `icon` is a name of the icon font in `iconColour` at `iconSize`, on a
    // square tile `side` pixels wide with `radius` corners in `fill` (usually
    // a role at an alpha: tintColour()).
    IconTile(const QString& icon, const QColor& iconColour, int iconSize, const QColor& fill,
             int side, int radius, QWidget* parent);

    QColor fill() const { return m_fill; }
    void setFill(const QColor& fill);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    int m_radius;
};
