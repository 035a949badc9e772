/*
 * Builds the two reusable pieces of the stock-alert settings page and the hint label they share. A
 * StatusRow is a label with a value chip, and setValue stores the chip's colour for colour(). A
 * SwitchBox lays out an optional mark and spinner, a title and subtitle, and a ToggleSwitch. Its
 * show() redraws all of them from one state without emitting the switch's signals, and setBusy
 * puts the spinner in the mark's place while work is pending.
 */
#include "screens/settings/notification_settings_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "widgets/common/app_icons.h"
#include "widgets/common/circular_progress_indicator.h"
#include "widgets/common/labels.h"
#include "widgets/common/tint.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/theme/app_theme.h"

namespace notification_settings_detail {

// Callers may restyle the label afterwards, as the help dialog does; the word wrap stays.
QLabel* hint(const QString& text, QWidget* parent) {
    auto* label =
        plainLabel(text, QStringLiteral("font-size: 13px; color: " QSS_TEXT_SUBTLE ";"), parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace notification_settings_detail

using notification_settings_detail::hint;

NotificationSettingsScreen::StatusRow::StatusRow(const char* name, const QString& label,
                                                 QWidget* parent)
    : QWidget(parent) {
    // The object name is the base for the children's names: a row named x gets a value label named
    // xValue.
    setObjectName(QString::fromLatin1(name));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    m_label =
        plainLabel(label, QStringLiteral("font-size: 14px; color: " QSS_TEXT_SECONDARY ";"), this);
    row->addWidget(m_label, 1);
    m_value = plainLabel(QString(), QString(), this);
    m_value->setObjectName(QString::fromLatin1(name) + QStringLiteral("Value"));
    row->addWidget(m_value);
}

void NotificationSettingsScreen::StatusRow::setValue(const QString& text, const QColor& colour) {
    m_value->setText(text);
    // The chip's background comes from the same colour through tint() with 30, so text and chip
    // are drawn from one colour.
    m_value->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 600; color: %1; "
                                          "background: %2; border-radius: 10px; "
                                          "padding: 3px 10px;")
                               .arg(colour.name(), tint(colour, 30)));
    // Kept for colour(); until the first setValue it is a default-constructed QColor.
    m_colour = colour;
}

QString NotificationSettingsScreen::StatusRow::value() const {
    return m_value->text();
}

NotificationSettingsScreen::SwitchBox::SwitchBox(const char* name, const QColor& colour,
                                                 bool withMark, QWidget* parent)
    : QWidget(parent), m_colour(colour) {
    setObjectName(QString::fromLatin1(name));
    // Without this attribute, the #name stylesheet set in show() would not paint the background of
    // a plain QWidget.
    setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 10, 10);
    row->setSpacing(12);
    // Without a mark, m_mark and m_busy stay null; show and setBusy check m_mark before touching
    // either.
    if (withMark) {
        m_mark = new QLabel(this);
        m_mark->setFixedSize(24, 24);
        row->addWidget(m_mark);
        // Starts hidden; setBusy shows it in the mark's place.
        m_busy = new CircularProgressIndicator(20, 2.5, colour, this);
        m_busy->hide();
        row->addWidget(m_busy);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = plainLabel(
        QString(), QStringLiteral("font-size: 15px; font-weight: 600; color: " QSS_TEXT ";"), this);
    m_title->setObjectName(QString::fromLatin1(name) + QStringLiteral("Title"));
    m_subtitle = hint(QString(), this);
    m_subtitle->setObjectName(QString::fromLatin1(name) + QStringLiteral("Subtitle"));
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    toggle = new ToggleSwitch(this);
    toggle->setObjectName(QString::fromLatin1(name) + QStringLiteral("Switch"));
    toggle->setActiveColour(colour);
    row->addWidget(toggle);
}

void NotificationSettingsScreen::SwitchBox::show(bool on, const QString& title,
                                                 const QString& subtitle, bool tinted) {
    // The switch's signals are blocked while it is set, so a redraw from the model does not look
    // like the user flipping it.
    const QSignalBlocker block(toggle);
    toggle->setChecked(on);
    toggle->setAccessibleName(title);
    m_title->setText(title);
    m_subtitle->setText(subtitle);
    // An untinted box is drawn in the muted text colour, whatever colour it was built with. The
    // rule is scoped to #objectName so the children keep their own styles.
    const QColor box = tinted ? m_colour : AppTheme::textMuted;
    setStyleSheet(
        QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
            .arg(objectName(), tint(box, 20), tint(box, 70)));
    // The mark follows `on`, not `tinted`: on gives a check in the box's colour, off gives a
    // cancel sign in muted grey.
    if (m_mark) {
        m_mark->setPixmap(
            AppIcons::pixmap(on ? QStringLiteral("check_circle") : QStringLiteral("cancel"),
                             on ? m_colour : AppTheme::textMuted, 24, devicePixelRatioF()));
    }
}

void NotificationSettingsScreen::SwitchBox::setBusy(bool busy) {
    // Boxes built without a mark ignore busy, since m_busy is null for them.
    if (!m_mark) return;
    m_mark->setVisible(!busy);
    m_busy->setVisible(busy);
}
