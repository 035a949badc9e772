#include "screens/auth/register_title_strip.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "widgets/common/app_icons.h"

namespace {

void toggleMaximised(QWidget* window) {
    if (window->isMaximized())
        window->showNormal();
    else
        window->showMaximized();
}

// The part of the strip that moves the window. The desktop shell moves it
// when it can; otherwise the area follows the pointer itself.
class DragArea : public QWidget {
public:
    explicit DragArea(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("dragArea"));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        m_pressGlobal = event->globalPosition().toPoint();
        m_windowStart = window()->pos();
        m_tracking = true;
        m_dragging = false;
        m_manualMove = false;
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!m_tracking || !(event->buttons() & Qt::LeftButton)) return;
        const QPoint delta = event->globalPosition().toPoint() - m_pressGlobal;
        if (!m_dragging && delta.manhattanLength() >= QApplication::startDragDistance()) {
            m_dragging = true;
            QWindow* handle = window()->windowHandle();
            m_manualMove = !(handle && handle->startSystemMove());
        }
        if (m_dragging && m_manualMove && !window()->isMaximized())
            window()->move(m_windowStart + delta);
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        m_tracking = false;
        m_dragging = false;
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        m_tracking = false;
        toggleMaximised(window());
    }

private:
    QPoint m_pressGlobal;
    QPoint m_windowStart;
    bool m_tracking = false;
    bool m_dragging = false;
    bool m_manualMove = false;
};

// One window button: a white icon on black; minimise and maximise light up
// faintly white under the pointer, close turns red, darker while pressed.
class WindowButton : public QWidget {
public:
    WindowButton(const QString& icon, const QString& tooltip, bool isClose,
                 std::function<void()> onPressed, QWidget* parent)
        : QWidget(parent), m_onPressed(std::move(onPressed)), m_isClose(isClose) {
        setFixedSize(46, RegisterTitleStrip::kHeight);
        setToolTip(tooltip);
        setAccessibleName(tooltip);
        setAttribute(Qt::WA_Hover);
        m_icon = AppIcons::pixmap(icon, Qt::white, 16, devicePixelRatioF());
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
            m_hovered = event->type() == QEvent::HoverEnter;
            update();
        }
        return QWidget::event(event);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        m_pressed = true;
        update();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        const bool inside = rect().contains(event->position().toPoint());
        m_pressed = false;
        update();
        if (inside && m_onPressed) m_onPressed();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (m_isClose && m_pressed)
            p.fillRect(rect(), QColor(0xB7, 0x1C, 0x1C));
        else if (m_isClose && m_hovered)
            p.fillRect(rect(), QColor(0xE8, 0x11, 0x23));
        else if (m_hovered)
            p.fillRect(rect(), QColor(255, 255, 255, m_pressed ? 40 : 26));
        p.drawPixmap(QRect((width() - 16) / 2, (height() - 16) / 2, 16, 16), m_icon);
    }

private:
    std::function<void()> m_onPressed;
    bool m_isClose;
    QPixmap m_icon;
    bool m_hovered = false;
    bool m_pressed = false;
};

// The page's own minimise, maximise-or-restore and close buttons.
class _WindowButtons : public QWidget {
public:
    explicit _WindowButtons(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("windowButtons"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* minimise = new WindowButton(
            QStringLiteral("remove"), QStringLiteral("Minimizar"), false,
            [this] { window()->showMinimized(); }, this);
        minimise->setObjectName(QStringLiteral("minimizeButton"));
        auto* maximise = new WindowButton(
            QStringLiteral("crop_square"), QStringLiteral("Maximizar/Restaurar"), false,
            [this] { toggleMaximised(window()); }, this);
        maximise->setObjectName(QStringLiteral("maximizeButton"));
        auto* close = new WindowButton(
            QStringLiteral("close"), QStringLiteral("Fechar"), true, [this] { window()->close(); },
            this);
        close->setObjectName(QStringLiteral("closeButton"));
        row->addWidget(minimise);
        row->addWidget(maximise);
        row->addWidget(close);
    }
};

}  // namespace

RegisterTitleStrip::RegisterTitleStrip(const QString& title, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("titleStrip"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* drag = new DragArea(this);
    auto* dragRow = new QHBoxLayout(drag);
    dragRow->setContentsMargins(16, 0, 16, 0);
    dragRow->setSpacing(8);
    auto* logo = new QLabel(drag);
    logo->setFixedSize(20, 20);
    logo->setPixmap(AppIcons::svgPixmap(QStringLiteral(":/images/logo.svg"), QSize(20, 20),
                                        QColor(), devicePixelRatioF()));
    logo->setAttribute(Qt::WA_TransparentForMouseEvents);
    dragRow->addWidget(logo, 0, Qt::AlignVCenter);
    auto* name = new QLabel(title, drag);
    name->setObjectName(QStringLiteral("titleStripTitle"));
    name->setTextFormat(Qt::PlainText);
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    name->setStyleSheet(QStringLiteral("color: white; font-size: 14px; font-weight: 600;"));
    dragRow->addWidget(name, 0, Qt::AlignVCenter);
    dragRow->addStretch(1);
    row->addWidget(drag, 1);

    row->addWidget(new _WindowButtons(this));
}

void RegisterTitleStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
}
