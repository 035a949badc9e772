#pragma once

#include <QWidget>

// The black strip across the top of the frameless sign-up page: the small
// logo and the page's title in a drag area (dragging moves the window, a
// double click maximises or restores it), and the page's own minimise,
// maximise-or-restore and close buttons at the right end.
class RegisterTitleStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 48;  // the window shell's title bar

    explicit RegisterTitleStrip(const QString& title, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
