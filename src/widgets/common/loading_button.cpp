/*
 * Paints a rounded, fixed-height button whose child spinner replaces the label, or the icon, while
 * busy. The caller's wish to enable it (m_wantEnabled) is kept apart from the real enabled state.
 * applyEnabled sets the real state to that wish only when the button is not busy, and raises
 * m_applying so changeEvent can tell its own setEnabled calls from the caller's. iconRect centres
 * the icon and label as one group. setLoading, resizeEvent and paintEvent each move the spinner to
 * the right spot.
 */
#include "widgets/common/loading_button.h"

#include <QEvent>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "widgets/common/circular_progress_indicator.h"
#include "widgets/common/desktop_manners.h"
#include "widgets/theme/app_theme.h"

namespace {
// kSpinner is both the spinner's diameter and the icon's side, so the spinner lands exactly where
// the icon was drawn.
constexpr int kHeight = 48;
constexpr int kRadius = 8;
constexpr int kSpinner = 20;
constexpr int kIconGap = 8;

// Size hint, layout and painting all measure with this one font, so the measured widths match the
// drawn ones.
QFont labelFont(const QFont& base) {
    QFont f = base;
    f.setPixelSize(16);
    f.setWeight(QFont::DemiBold);
    return f;
}
}  // namespace

LoadingButton::LoadingButton(const QString& text, QWidget* parent)
    : QAbstractButton(parent),
      m_colour(AppTheme::primary),
      m_spinner(new CircularProgressIndicator(kSpinner, 2, Qt::white, this)) {
    setObjectName(QStringLiteral("loadingButton"));
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    m_spinner->hide();
}

void LoadingButton::setLoading(bool loading) {
    // Setting the same state again returns here, so it causes no enabled change and no repaint.
    if (m_loading == loading) return;
    m_loading = loading;
    if (!icon().isNull()) m_spinner->move(iconRect().topLeft());
    m_spinner->setVisible(m_loading);
    setAccessibleDescription(m_loading ? QStringLiteral("Carregando") : QString());
    // Being busy forces the button disabled so presses do nothing; when busy ends, the caller's
    // stored wish comes back.
    applyEnabled();
    update();
}

void LoadingButton::setColour(const QColor& colour) {
    m_colour = colour;
    update();
}

// Icon and label are centred together; the label is cut when it is too long.
QRect LoadingButton::iconRect() const {
    // 24 px of side padding plus icon and gap. For example, a width of 200 gives room 148; a 60 px
    // label then gives left = (200 - 88) / 2 = 56 and top = (48 - 20) / 2 = 14. Room is clamped at
    // zero, so a very narrow button gets an empty label rather than a negative width.
    const int room = width() - 24 - kSpinner - kIconGap;
    const int label =
        std::min(QFontMetrics(labelFont(font())).horizontalAdvance(text()), std::max(room, 0));
    const int left = (width() - (kSpinner + kIconGap + label)) / 2;
    return {left, (height() - kSpinner) / 2, kSpinner, kSpinner};
}

void LoadingButton::applyEnabled() {
    // The flag marks the EnabledChange this setEnabled sends as the button's own, so changeEvent
    // does not store it as the caller's wish.
    m_applying = true;
    setEnabled(m_wantEnabled && !m_loading);
    m_applying = false;
}

void LoadingButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() != QEvent::EnabledChange || m_applying) return;
    // The caller's own setEnabled; while busy only an enabling one can come
    // from the caller, and the busy flag wins over it.
    if (!m_loading) {
        // Qt sets WA_ForceDisabled only when the widget itself, not a parent, was disabled, so
        // this records the caller's explicit choice.
        m_wantEnabled = !testAttribute(Qt::WA_ForceDisabled);
    } else if (isEnabled()) {
        m_wantEnabled = true;
        applyEnabled();
    }
}

QSize LoadingButton::sizeHint() const {
    const QFontMetrics fm(labelFont(font()));
    const int iconWidth = icon().isNull() ? 0 : kSpinner + kIconGap;
    // 24 px of padding on each side of the icon and label.
    return {fm.horizontalAdvance(text()) + iconWidth + 48, kHeight};
}

QSize LoadingButton::minimumSizeHint() const {
    // A square minimum; any narrower width only elides the label.
    return {kHeight, kHeight};
}

void LoadingButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    // Without an icon the spinner is centred in the button; with one, it takes the icon's place
    // beside the label.
    m_spinner->move(icon().isNull() ? QPoint((width() - kSpinner) / 2, (height() - kSpinner) / 2)
                                    : iconRect().topLeft());
}

void LoadingButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the antialiased outline inside the widget's rect.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, kRadius, kRadius);

    const bool active = isEnabled();
    QColor background = m_colour;
    // Busy, the button keeps its green so the white spinner shows on it;
    // only a button disabled for another reason greys out.
    if (!active && !m_loading) {
        background = AppTheme::textHint;
        background.setAlphaF(0.3);
    }
    p.fillPath(path, background);
    // The press overlay (alpha 40) is twice as dark as the hover overlay (alpha 20) laid over the
    // fill.
    if (active && (isDown() || underMouse())) p.fillPath(path, QColor(0, 0, 0, isDown() ? 40 : 20));
    if (active && desktop_manners::showsFocus(this))
        desktop_manners::paintFocusRing(p, box, kRadius, AppTheme::focusRing);

    const QFont f = labelFont(font());
    // A busy button is disabled, yet it keeps white ink, matching the green fill it keeps.
    const QColor ink = active || m_loading ? QColor(Qt::white) : QColor(0, 0, 0, 97);
    if (icon().isNull()) {
        if (m_loading) return;  // the spinner stands in for the label
        p.setFont(f);
        p.setPen(ink);
        p.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignCenter | Qt::TextSingleLine,
                   QFontMetrics(f).elidedText(text(), Qt::ElideRight, width() - 24));
        return;
    }
    const QRect place = iconRect();
    if (m_loading) {
        // A change of text or font shifts the icon's place without a resize, so the spinner is
        // realigned here.
        if (m_spinner->pos() != place.topLeft()) m_spinner->move(place.topLeft());
    } else {
        icon().paint(&p, place, Qt::AlignCenter, active ? QIcon::Normal : QIcon::Disabled);
    }
    const QRect label(place.right() + 1 + kIconGap, 0,
                      width() - 12 - (place.right() + 1 + kIconGap), height());
    p.setFont(f);
    p.setPen(ink);
    p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetrics(f).elidedText(text(), Qt::ElideRight, label.width()));
}
