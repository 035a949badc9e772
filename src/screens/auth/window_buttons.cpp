/*
 * Supplies the window controls and the drag strip for frameless pages. StripButton is a private
 * widget that paints its own hover and press look and runs a callback only when a left press is
 * released inside it. WindowButtons lays out three of these flush in a row, for minimise,
 * maximise-or-restore and close. WindowDragArea remembers where a left press began. Once the
 * pointer passes the drag distance it hands the move to the desktop, or else moves the window
 * itself. Its double click and the maximise button share one toggle.
 */
#include "screens/auth/window_buttons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <functional>

#include "widgets/common/app_icons.h"

namespace {

// Acts on the top-level window that holds the widget, so it works when called from any child of
// the title strip.
void toggleMaximised(QWidget* widget) {
    QWidget* window = widget->window();
    if (window->isMaximized())
        window->showNormal();
    else
        window->showMaximized();
}

class StripButton : public QWidget {
public:
    StripButton(const QString& icon, const QString& tooltip, bool isClose,
                std::function<void()> onPressed, QWidget* parent)
        : QWidget(parent), m_isClose(isClose), m_onPressed(std::move(onPressed)) {
        setFixedWidth(WindowButtons::kButtonWidth);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        setToolTip(tooltip);
        setAccessibleName(tooltip);
        // The icon is drawn once, at the screen's pixel ratio, at 16 logical pixels.
        m_icon = AppIcons::pixmap(icon, Qt::white, 16, devicePixelRatioF());
    }

protected:
    void enterEvent(QEnterEvent*) override {
        m_hovered = true;
        update();
    }
    void leaveEvent(QEvent*) override {
        m_hovered = false;
        update();
    }
    void mousePressEvent(QMouseEvent* event) override {
        // Only a left press arms the button; a press with any other button clears a pending one.
        m_pressed = event->button() == Qt::LeftButton;
        update();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The press is cleared however the release ends, and the callback runs only when the
        // release lands inside, so sliding off before letting go cancels it.
        const bool wasPressed = std::exchange(m_pressed, false);
        update();
        if (wasPressed && rect().contains(event->position().toPoint()) && m_onPressed)
            m_onPressed();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // For close, pressed wins over hovered. For the others, hover adds white at alpha 26
        // (about 10%), or 51 (about 20%) while also pressed. A pressed button the pointer has left
        // gets no fill.
        if (m_isClose && m_pressed)
            p.fillRect(rect(), QColor(0xB7, 0x1C, 0x1C));
        else if (m_isClose && m_hovered)
            p.fillRect(rect(), QColor(0xE8, 0x11, 0x23));
        else if (m_hovered)
            p.fillRect(rect(), QColor(255, 255, 255, m_pressed ? 51 : 26));
        // Centres the 16×16 icon: on a 46×32 button it lands at (15, 8).
        p.drawPixmap(QRect((width() - 16) / 2, (height() - 16) / 2, 16, 16), m_icon);
    }

private:
    bool m_isClose;
    std::function<void()> m_onPressed;
    QPixmap m_icon;
    bool m_hovered = false;
    bool m_pressed = false;
};

}  // namespace

WindowButtons::WindowButtons(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("windowButtons"));
    auto* row = new QHBoxLayout(this);
    // Zero margins and spacing keep the three 46-pixel buttons flush, 138 pixels wide in all.
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* minimise = new StripButton(
        QStringLiteral("remove"), QStringLiteral("Minimizar"), false,
        [this] { window()->showMinimized(); }, this);
    minimise->setObjectName(QStringLiteral("minimizeButton"));
    auto* maximise = new StripButton(
        QStringLiteral("crop_square"), QStringLiteral("Maximizar/Restaurar"), false,
        [this] { toggleMaximised(this); }, this);
    maximise->setObjectName(QStringLiteral("maximizeButton"));
    auto* close = new StripButton(
        QStringLiteral("close"), QStringLiteral("Fechar"), true, [this] { window()->close(); },
        this);
    close->setObjectName(QStringLiteral("closeButton"));
    row->addWidget(minimise);
    row->addWidget(maximise);
    row->addWidget(close);
}

WindowDragArea::WindowDragArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("windowDragArea"));
}

void WindowDragArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The start point and the window's start position let each move be computed from the press,
    // not summed from event to event.
    m_pressGlobal = event->globalPosition().toPoint();
    m_windowStart = window()->pos();
    m_tracking = true;
    m_manualMove = false;
}

void WindowDragArea::mouseMoveEvent(QMouseEvent* event) {
    // Does nothing once tracking has stopped (release, double click or a desktop move) or when the
    // left button is no longer held.
    if (!m_tracking || !(event->buttons() & Qt::LeftButton)) return;
    const QPoint delta = event->globalPosition().toPoint() - m_pressGlobal;
    if (!m_manualMove) {
        // With a drag distance of 10, a delta of (4, 3) has a length of 7, so the window stays
        // put.
        if (delta.manhattanLength() < QApplication::startDragDistance()) return;
        // The desktop moves the window when it can; otherwise follow the pointer.
        QWindow* handle = window()->windowHandle();
        if (handle && handle->startSystemMove()) {
            // Tracking stops once the desktop owns the move, so later move events here don't move
            // the window a second time.
            m_tracking = false;
            return;
        }
        m_manualMove = true;
    }
    // A maximised window is not moved by hand.
    if (!window()->isMaximized()) window()->move(m_windowStart + delta);
}

void WindowDragArea::mouseReleaseEvent(QMouseEvent*) {
    m_tracking = false;
    m_manualMove = false;
}

void WindowDragArea::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Stops tracking so the pointer moving with the button still held after a double click doesn't
    // drag the resized window.
    m_tracking = false;
    toggleMaximised(this);
}
