#pragma once

#include <QObject>

class QWidget;

// Keeps a band across the top of its parent, above the parent's laid-out
// children, as tall as the band asks to be. A band that comes and goes with
// the replies lies over the rows instead of pushing them down, so a click
// never lands on a row that slid under the pointer. Owned by the band.
class TopBandPin : public QObject {
public:
    explicit TopBandPin(QWidget* band);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QWidget* m_band;
};
