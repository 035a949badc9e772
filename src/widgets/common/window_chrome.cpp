/*
 * Draws and drives the title strip of a frameless window. MoveWindow turns a left-button drag in
 * its own area, or in a watched child, into a system move (or a manual one when the shell
 * refuses), and a double click into maximise or restore. Its event filter returns true to keep
 * those events from the child. StripButton paints square strip buttons on top of HoverButton's
 * hover flag. WindowButtons lines up minimise, maximise and close, and TitleStrip puts an optional
 * back button, the drag area and the window buttons in one row.
 */
#include "widgets/common/window_chrome.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <functional>

#include "widgets/common/app_icons.h"
#include "widgets/common/desktop_manners.h"
#include "widgets/common/overlay_host.h"
#include "widgets/theme/app_theme.h"

namespace window_chrome {

// Works on the top-level window of any widget, so a button or drag area deep in the strip can call
// it.
void toggleMaximised(QWidget* widget) {
    QWidget* window = widget->window();
    if (window->isMaximized())
        window->showNormal();
    else
        window->showMaximized();
}

}  // namespace window_chrome

namespace {

// A square button of a title strip with a white icon, lit under the pointer.
class StripButton : public HoverButton {
public:
    enum class Kind { Plain, Close, Back };

    StripButton(const QString& icon, const QString& tooltip, Kind kind, QWidget* parent)
        : HoverButton(parent), m_kind(kind) {
        setFixedSize(window_chrome::kHeight, window_chrome::kHeight);
        setToolTip(tooltip);
        setAccessibleName(tooltip);
        setAttribute(Qt::WA_Hover);
        // The window buttons are reached by the window manager's keys, not by
        // Tab; the way back is part of the page and takes focus.
        setFocusPolicy(kind == Kind::Back ? Qt::TabFocus : Qt::NoFocus);
        // Drawn at the device pixel ratio so the icon stays sharp on scaled screens; the back
        // arrow is 22 px, the window icons 16 px.
        m_icon =
            AppIcons::pixmap(icon, Qt::white, kind == Kind::Back ? 22 : 16, devicePixelRatioF());
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // The second click of a double click on an overlay's own close
        // button lands here once the overlay is gone: it was never meant
        // for the window.
        if (m_kind != Kind::Back) {
            OverlayHost* host = OverlayHost::of(this);
            if (host && host->swallowsWindowClicks()) {
                event->accept();
                return;
            }
        }
        QAbstractButton::mousePressEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const bool hovered = isHovered() && isEnabled();
        // Order matters: a pressed close button is a darker red, a hovered one red, and any other
        // hovered button white at 10 %, or 20 % while pressed.
        if (m_kind == Kind::Close && isDown())
            p.fillRect(rect(), AppTheme::danger.darker(130));
        else if (m_kind == Kind::Close && hovered)
            p.fillRect(rect(), AppTheme::danger);
        else if (hovered)
            p.fillRect(rect(), AppTheme::whiteAt(isDown() ? 0.20 : 0.10));
        // The pixmap's width in logical pixels: a 32 px pixmap at ratio 2 gives 16. The max with 1
        // keeps a zero ratio from dividing by zero.
        const int size = m_icon.width() / std::max<qreal>(1, m_icon.devicePixelRatio());
        p.drawPixmap(QRect((width() - size) / 2, (height() - size) / 2, size, size), m_icon);
        if (desktop_manners::showsFocus(this))
            desktop_manners::paintFocusRing(p, QRectF(rect()).adjusted(4, 4, -4, -4), 6, Qt::white);
    }

private:
    Kind m_kind;
    QPixmap m_icon;
};

}  // namespace

void HoverButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void HoverButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void HoverButton::hideEvent(QHideEvent* event) {
    QAbstractButton::hideEvent(event);
    setHovered(false);
}

// Returns early when nothing changes, so repeated enter or leave events do not repaint.
void HoverButton::setHovered(bool hovered) {
    if (m_hovered == hovered) return;
    m_hovered = hovered;
    setProperty("hovered", hovered);
    update();
}

MoveWindow::MoveWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("moveWindow"));
}

void MoveWindow::watch(QWidget* child) {
    child->installEventFilter(this);
}

// For watched children: a true result keeps the press, move, release or double click from reaching
// the child.
bool MoveWindow::eventFilter(QObject*, QEvent* event) {
    return handle(event);
}

// Its own events go through the same state; the result is not needed because no child sits under
// the area here.
void MoveWindow::mousePressEvent(QMouseEvent* event) {
    handle(event);
}

void MoveWindow::mouseMoveEvent(QMouseEvent* event) {
    handle(event);
}

void MoveWindow::mouseReleaseEvent(QMouseEvent* event) {
    handle(event);
}

void MoveWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    handle(event);
}

bool MoveWindow::handle(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) return false;
            // Kept in global coordinates because the window moves under the pointer, which would
            // shift any local position.
            m_pressGlobal = mouse->globalPosition().toPoint();
            m_windowStart = window()->pos();
            m_tracking = true;
            m_dragging = false;
            m_manualMove = false;
            m_swallowRelease = false;
            // Every press starts afresh and is passed on, so a watched child still gets its press
            // and a plain click still works.
            return false;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!m_tracking || !(mouse->buttons() & Qt::LeftButton)) return false;
            const QPoint delta = mouse->globalPosition().toPoint() - m_pressGlobal;
            // The drag starts only past the platform's drag distance, measured as a Manhattan
            // length: 3 right and 2 down counts as 5.
            if (!m_dragging && delta.manhattanLength() >= QApplication::startDragDistance()) {
                m_dragging = true;
                // After a drag the release must not reach the child, where it would complete a
                // click.
                m_swallowRelease = true;
                QWindow* handle = window()->windowHandle();
                // The shell may refuse (or not exist); then follow the pointer here.
                m_manualMove = !(handle && handle->startSystemMove());
            }
            // Manual move: window start plus pointer travel. A window at (100, 50) with the
            // pointer moved by (30, -10) goes to (130, 40). A maximised window is left in place.
            if (m_dragging && m_manualMove && !window()->isMaximized())
                window()->move(m_windowStart + delta);
            // Once dragging, moves are used up here; before the threshold they still reach the
            // child.
            return m_dragging;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) return false;
            m_tracking = false;
            m_dragging = false;
            // Returns whether this release is to be swallowed and clears the flag in the same
            // step.
            return std::exchange(m_swallowRelease, false);
        }
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) return false;
            // The release that follows a double click is swallowed too, and tracking stops so it
            // cannot start a drag.
            m_swallowRelease = true;
            m_tracking = false;
            window_chrome::toggleMaximised(this);
            return true;
        }
        default:
            return false;
    }
}

WindowButtons::WindowButtons(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("windowButtons"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_minimise = new StripButton(QStringLiteral("remove"), QStringLiteral("Minimizar"),
                                 StripButton::Kind::Plain, this);
    m_minimise->setObjectName(QStringLiteral("minimizeButton"));
    // Each button acts on window() when clicked, so the buttons follow the window they end up in.
    connect(m_minimise, &QAbstractButton::clicked, this, [this] { window()->showMinimized(); });
    m_maximise =
        new StripButton(QStringLiteral("crop_square"), QStringLiteral("Maximizar/Restaurar"),
                        StripButton::Kind::Plain, this);
    m_maximise->setObjectName(QStringLiteral("maximizeButton"));
    connect(m_maximise, &QAbstractButton::clicked, this,
            [this] { window_chrome::toggleMaximised(this); });
    m_close = new StripButton(QStringLiteral("close"), QStringLiteral("Fechar"),
                              StripButton::Kind::Close, this);
    m_close->setObjectName(QStringLiteral("closeButton"));
    connect(m_close, &QAbstractButton::clicked, this, [this] { window()->close(); });
    row->addWidget(m_minimise);
    row->addWidget(m_maximise);
    row->addWidget(m_close);
}

TitleStrip::TitleStrip(const QString& title, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("titleStrip"));
    setFixedHeight(window_chrome::kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_back = new StripButton(QStringLiteral("arrow_back"), QStringLiteral("Voltar"),
                             StripButton::Kind::Back, this);
    m_back->setObjectName(QStringLiteral("titleStripBack"));
    // Hidden until setBackVisible shows it; its click is passed on as backRequested.
    m_back->hide();
    connect(m_back, &QAbstractButton::clicked, this, &TitleStrip::backRequested);
    row->addWidget(m_back);

    m_drag = new MoveWindow(this);
    m_drag->setObjectName(QStringLiteral("windowDragArea"));
    auto* dragRow = new QHBoxLayout(m_drag);
    dragRow->setContentsMargins(16, 0, 16, 0);
    dragRow->setSpacing(8);
    auto* logo = new QLabel(m_drag);
    logo->setFixedSize(20, 20);
    logo->setPixmap(AppIcons::svgPixmap(QStringLiteral(":/images/logo.svg"), QSize(20, 20),
                                        QColor(), devicePixelRatioF()));
    // The logo and title let mouse events through to the drag area, so a drag that starts on them
    // moves the window.
    logo->setAttribute(Qt::WA_TransparentForMouseEvents);
    dragRow->addWidget(logo, 0, Qt::AlignVCenter);
    m_title = new QLabel(title, m_drag);
    m_title->setObjectName(QStringLiteral("titleStripTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title->setStyleSheet(QStringLiteral("color: white; font-size: 14px; font-weight: 600;"));
    dragRow->addWidget(m_title, 0, Qt::AlignVCenter);
    dragRow->addStretch(1);
    // Stretch 1 gives the drag area all width left over between the back button and the window
    // buttons.
    row->addWidget(m_drag, 1);

    row->addWidget(new WindowButtons(this));
}

void TitleStrip::setTitle(const QString& title) {
    m_title->setText(title);
}

QString TitleStrip::title() const {
    return m_title->text();
}

void TitleStrip::setBackground(const QColor& colour) {
    m_background = colour;
    update();
}

void TitleStrip::setBackVisible(bool visible) {
    m_back->setVisible(visible);
}

// The width comes from the layout, while the height always stays kHeight.
QSize TitleStrip::sizeHint() const {
    return {QWidget::sizeHint().width(), window_chrome::kHeight};
}

void TitleStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Filled by hand with the colour from setBackground, black until that is called.
    p.fillRect(rect(), m_background);
}
