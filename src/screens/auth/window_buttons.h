#pragma once

#include <QPoint>
#include <QWidget>

// The window's minimise, maximise-or-restore and close buttons for pages
// that draw their own dark title strip (login, sign-up, company choice). White icons;
// minimise and maximise light up faintly white under the mouse, close turns
// red, and a darker red while pressed.
class WindowButtons : public QWidget {
    Q_OBJECT
public:
    static constexpr int kButtonWidth = 46;

    explicit WindowButtons(QWidget* parent = nullptr);
};

// The part of a title strip that moves the window: a drag anywhere in it
// moves the window, a double click maximises or restores it.
class WindowDragArea : public QWidget {
    Q_OBJECT
public:
    explicit WindowDragArea(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QPoint m_pressGlobal;
    QPoint m_windowStart;
    bool m_tracking = false;
    bool m_manualMove = false;
};
