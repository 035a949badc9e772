#pragma once

#include <QAbstractButton>
#include <QColor>

class QVariantAnimation;

// An on/off switch: a rounded track with a round thumb that slides to the
// right and takes the switch's colour when on. Space toggles it; focus is
// drawn as a ring.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    // The colour of the track when on (the brand green by default).
    void setActiveColour(const QColor& colour);
    QColor activeColour() const { return m_activeColour; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;
    bool hitButton(const QPoint& pos) const override;

private:
    void animateTo(bool on);

    QColor m_activeColour;
    qreal m_position = 0.0;  // 0: off, 1: on
    QVariantAnimation* m_motion;
};
