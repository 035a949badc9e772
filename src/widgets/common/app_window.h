#pragma once

#include <QWidget>

class Navigator;

// The program's one top-level window: frameless (the title bar is drawn by
// the pages), holding the navigator. Overlays (sheets, panels, dialogs,
// messages) are children of this window, above everything else.
class AppWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 900;
    static constexpr int kMinHeight = 600;
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 800;

    explicit AppWindow(QWidget* parent = nullptr);

    static AppWindow* instance();
    Navigator* navigator() const { return m_navigator; }

    // Minimum size, size, centring, title, show: run once after the first
    // frame of the home page has been built.
    void setUpWindow();

private:
    Navigator* m_navigator;
};
