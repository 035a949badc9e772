#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPoint>
#include <QWidget>

class QLabel;

// The window is frameless: these parts stand in for the system title bar on
// every page, so all pages move, maximise and close the window alike.
namespace window_chrome {
// The height of every title strip and title bar of the program.
inline constexpr int kHeight = 48;
void toggleMaximised(QWidget* widget);
}  // namespace window_chrome

// A button that keeps its own hover flag (the "hovered" property too): set
// when the pointer enters, cleared when it leaves or when the button is
// hidden under it, so no hover look outlives the pointer.
class HoverButton : public QAbstractButton {
    Q_OBJECT
public:
    using QAbstractButton::QAbstractButton;

    bool isHovered() const { return m_hovered; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setHovered(bool hovered);

    bool m_hovered = false;
};

// The drag area of a title strip: a drag that starts anywhere in it (or in a
// watched child) moves the window, a double click maximises or restores it;
// plain clicks reach the children.
class MoveWindow : public QWidget {
    Q_OBJECT
public:
    explicit MoveWindow(QWidget* parent = nullptr);

    // Lets a drag or double click that starts on `child` move the window too.
    void watch(QWidget* child);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // True when the event is used up here and must not reach a child.
    bool handle(QEvent* event);

    QPoint m_pressGlobal;
    QPoint m_windowStart;
    bool m_tracking = false;
    bool m_dragging = false;
    bool m_manualMove = false;
    bool m_swallowRelease = false;
};

// The three window buttons, 48 by 48 each: minimise, maximise-or-restore and
// close, white icons; under the pointer close turns red and the others white
// at 10 %. A click that comes right after an overlay closed (the second half
// of a double click on the overlay's own close button) is ignored.
class WindowButtons : public QWidget {
    Q_OBJECT
public:
    static constexpr int kButtonWidth = window_chrome::kHeight;

    explicit WindowButtons(QWidget* parent = nullptr);

    QAbstractButton* minimiseButton() const { return m_minimise; }
    QAbstractButton* maximiseButton() const { return m_maximise; }
    QAbstractButton* closeButton() const { return m_close; }

private:
    QAbstractButton* m_minimise;
    QAbstractButton* m_maximise;
    QAbstractButton* m_close;
};

// The title strip of a page that has no title bar of its own (sign-in,
// sign-up, company choice, loading, pages opened over the main window): 48
// high, the small logo and the page's title in the drag area, an optional
// way back at the start, and the window buttons at the end.
class TitleStrip : public QWidget {
    Q_OBJECT
public:
    explicit TitleStrip(const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    void setBackground(const QColor& colour);
    // Shows the "Voltar" arrow at the start of the strip.
    void setBackVisible(bool visible);
    QAbstractButton* backButton() const { return m_back; }
    MoveWindow* dragArea() const { return m_drag; }

    QSize sizeHint() const override;

signals:
    void backRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_background = Qt::black;
    QAbstractButton* m_back;
    MoveWindow* m_drag;
    QLabel* m_title;
};
