#pragma once

#include <QMargins>
#include <QObject>

class QWidget;

// Keeps a band across the top of its parent, above the parent's laid-out
// children, as tall as the band asks to be. Owned by the band.
//
// Over: a band that comes and goes with every keystroke (a search under
// way) lies over the rows instead of pushing them down, so a click never
// lands on a row that slid under the pointer. Where a Room band took room
// above the rows, it covers that room whole.
// Room: a band that stays until the seller acts on it (a notice with a
// button) takes its own room: while it shows, the parent's laid-out
// children start below it, so it never hides the first row.
class TopBandPin : public QObject {
public:
    enum class Mode { Over, Room };
    explicit TopBandPin(QWidget* band, Mode mode = Mode::Over);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void giveBackRoom();

    QWidget* m_band;
    Mode m_mode;
    QMargins m_parentMargins;
};
