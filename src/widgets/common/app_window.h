#pragma once

#include <QWidget>

class Navigator;
class OverlayHost;

// The program's one top-level window: frameless (the title bar is drawn by
// the pages), holding the navigator. Sheets, panels, dialogs and messages
// live in its overlay layer, above everything else, title bar included. Its
// edges resize it, never below the minimum size.
class AppWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 900;
    static constexpr int kMinHeight = 600;
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 800;
    // How far in from each edge the pointer grabs the edge to resize.
    static constexpr int kResizeMargin = 6;

    explicit AppWindow(QWidget* parent = nullptr);

    static AppWindow* instance();
    Navigator* navigator() const { return m_navigator; }
    OverlayHost* overlayHost() const { return m_overlayHost; }

    // Minimum size, size, centring, title, show: run once after the first
    // frame of the home page has been built.
    void setUpWindow();
    // Where the window opens in a screen's `available` area: 1280 by 800
    // where that fits, otherwise as much of the area as there is (never below
    // the minimum size), centred, its top-left corner never off the area.
    static QRect startGeometry(const QRect& available);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Alt+F4 or the ✕: every form with typed work (in a panel or a page) is
    // asked about first, then the window's own questions (an open cart).
    void closeEvent(QCloseEvent* event) override;

private:
    void placeEdges();
    void raiseEdges();

    Navigator* m_navigator;
    OverlayHost* m_overlayHost;
    QList<QWidget*> m_edges;
    bool m_askingToClose = false;
    bool m_closeConfirmed = false;
};
