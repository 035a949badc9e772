#include "widgets/common/loading_button.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include "core/theme/app_theme.h"
#include "widgets/common/circular_progress_indicator.h"

namespace {
constexpr int kHeight = 48;
constexpr int kRadius = 8;
constexpr int kSpinner = 20;

QFont labelFont(const QFont& base) {
    QFont f = base;
    f.setPixelSize(16);
    f.setWeight(QFont::DemiBold);
    return f;
}
}  // namespace

LoadingButton::LoadingButton(const QString& text, QWidget* parent)
    : LoadingButton(text, {}, parent) {}

LoadingButton::LoadingButton(const QString& text, std::function<void()> onPressed, QWidget* parent)
    : QAbstractButton(parent),
      m_onPressed(std::move(onPressed)),
      m_spinner(new CircularProgressIndicator(kSpinner, 2, Qt::white, this)) {
    setObjectName(QStringLiteral("loadingButton"));
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    m_spinner->hide();
    connect(this, &QAbstractButton::clicked, this, &LoadingButton::runOnPressed);
    refresh();
}

void LoadingButton::setOnPressed(std::function<void()> onPressed) {
    m_onPressed = std::move(onPressed);
    refresh();
}

void LoadingButton::setLoading(bool loading) {
    if (m_loading == loading) return;
    m_loading = loading;
    refresh();
}

void LoadingButton::refresh() {
    // The busy flag wins over the action: a press while loading never runs it.
    setEnabled(m_onPressed && !m_loading);
    m_spinner->setVisible(m_loading);
    setAccessibleDescription(m_loading ? QStringLiteral("Carregando") : QString());
    update();
}

void LoadingButton::runOnPressed() {
    if (m_loading || !m_onPressed) return;
    // Copy first: the action may replace or clear the button's own action.
    auto action = m_onPressed;
    action();
}

QSize LoadingButton::sizeHint() const {
    const QFontMetrics fm(labelFont(font()));
    return {fm.horizontalAdvance(text()) + 48, kHeight};
}

QSize LoadingButton::minimumSizeHint() const {
    return {kHeight, kHeight};
}

void LoadingButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    m_spinner->move((width() - kSpinner) / 2, (height() - kSpinner) / 2);
}

bool LoadingButton::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::HoverEnter:
            m_hovered = true;
            update();
            break;
        case QEvent::HoverLeave:
            m_hovered = false;
            update();
            break;
        default:
            break;
    }
    return QAbstractButton::event(event);
}

void LoadingButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, kRadius, kRadius);

    const bool active = isEnabled();
    QColor background = AppTheme::brandGreen;
    if (!active) {
        background = QColor(0x9E, 0x9E, 0x9E);
        background.setAlphaF(0.3);
    }
    p.fillPath(path, background);
    if (active && (isDown() || m_hovered)) p.fillPath(path, QColor(0, 0, 0, isDown() ? 40 : 20));
    if (active && hasFocus()) {
        p.setPen(QPen(QColor(0, 0, 0, 60), 2));
        p.drawPath(path);
    }

    if (m_loading) return;  // the spinner stands in for the label
    const QFont f = labelFont(font());
    p.setFont(f);
    p.setPen(active ? QColor(Qt::white) : QColor(0, 0, 0, 97));
    p.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignCenter | Qt::TextSingleLine,
               QFontMetrics(f).elidedText(text(), Qt::ElideRight, width() - 24));
}
