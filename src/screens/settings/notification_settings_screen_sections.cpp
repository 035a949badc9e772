// The stock-alert settings page's sections: the header, the alert options,
// the status card and the check buttons.
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "providers/stock_notification_provider.h"
#include "screens/settings/notification_settings_parts.h"
#include "screens/settings/notification_settings_screen.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/card.h"
#include "widgets/common/circular_progress_indicator.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/icon_arrow_combo_box.h"
#include "widgets/common/labels.h"
#include "widgets/common/loading_button.h"
#include "widgets/common/page_app_bar.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/tint.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/theme/app_theme.h"

using namespace notification_settings_detail;

namespace {

// Pads the hour to two digits and appends ":00": 7 gives "07:00" and 24 gives "24:00". The start
// list uses it for hours 0 to 23 and the end list for hours 1 to 24.
QString hourText(int hour) {
    return QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'));
}

// The bold 17px heading used by the three option sections, the main card and the status card.
QLabel* sectionTitle(const QString& text, QWidget* parent) {
    return plainLabel(
        text, QStringLiteral("font-size: 17px; font-weight: 700; color: " QSS_TEXT ";"), parent);
}

// The smaller 14px heading in the secondary text colour, placed above each single control.
QLabel* fieldTitle(const QString& text, QWidget* parent) {
    return plainLabel(
        text, QStringLiteral("font-size: 14px; font-weight: 600; color: " QSS_TEXT_SECONDARY ";"),
        parent);
}

// A slider in the page's colours (the kit leaves the wheel to the page unless
// it has focus).
class StepSlider : public QSlider {
public:
    // Single and page step are both 1, so arrow keys and clicks on the groove move one hour or one
    // day at a time. StrongFocus lets the slider take focus by both tab and click.
    StepSlider(int minimum, int maximum, const QColor& colour, QWidget* parent)
        : QSlider(Qt::Horizontal, parent) {
        setRange(minimum, maximum);
        setSingleStep(1);
        setPageStep(1);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        // %1 fills the handle and the groove before it. %2, a 70-percent tint of the same colour,
        // fills the rest of the groove. The negative margins centre the handle on the 4px groove:
        // an 18px handle needs (18 − 4) / 2 = 7. The focused handle is 14px plus a 3px border on
        // each side, 20px in all, so it needs (20 − 4) / 2 = 8.
        setStyleSheet(
            QStringLiteral(
                "QSlider::groove:horizontal { height: 4px; background: %2; border-radius: 2px; }"
                "QSlider::sub-page:horizontal { background: %1; border-radius: 2px; }"
                "QSlider::handle:horizontal { background: %1; width: 18px; height: 18px; "
                "margin: -7px 0; border-radius: 9px; }"
                "QSlider::handle:horizontal:focus { border: 3px solid %2; width: 14px; height: "
                "14px; "
                "margin: -8px 0; border-radius: 10px; }")
                .arg(colour.name(), tint(colour, 70)));
    }
};

// A drop-down in the page's look, with the arrow the application's style
// leaves out; the wheel goes to the page unless it has focus.
class HourField : public IconArrowComboBox {
public:
    // The "--:--" placeholder shows whenever no item is current. That happens when fillEndHours
    // selects index −1 because the saved end hour is not in the list.
    explicit HourField(QWidget* parent) : IconArrowComboBox(32, parent) {
        setCursor(Qt::PointingHandCursor);
        setMinimumWidth(110);
        setMinimumHeight(40);
        setPlaceholderText(QStringLiteral("--:--"));
        // The 36px right padding keeps the text clear of the 32px drop-down area. The style's own
        // down-arrow image is set to nothing and sized to zero.
        setStyleSheet(
            QStringLiteral("QComboBox { background: white; border: 1px solid " QSS_OUTLINE
                           "; border-radius: 8px; "
                           "padding: 6px 36px 6px 12px; font-size: 14px; color: " QSS_TEXT "; }"
                           "QComboBox:hover { border-color: " QSS_TEXT_MUTED "; }"
                           "QComboBox:focus { border: 2px solid " QSS_INFO_STRONG "; }"
                           "QComboBox::drop-down { border: none; width: 32px; }"
                           "QComboBox::down-arrow { image: none; width: 0; height: 0; }"));
    }
};

// A filled check button; busy, a white spinner takes its icon's place.
LoadingButton* busyButton(const char* name, const QString& text, const QString& icon,
                          const QColor& colour, QWidget* parent) {
    // The name becomes the object name, read from Latin-1. The icon is drawn white at 20px and the
    // icon size is set to the same 20 × 20, so it is not scaled.
    auto* button = new LoadingButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setColour(colour);
    button->setIcon(AppIcons::icon(icon, Qt::white, 20));
    button->setIconSize(QSize(20, 20));
    return button;
}

}  // namespace

// Builds the app bar. Its back button goes through closeWithoutValue, and a help action starts
// _showHelpDialog. The lambda does not await the returned task.
QWidget* NotificationSettingsScreen::buildHeader() {
    auto* bar = new PageAppBar(QStringLiteral("notificationSettingsAppBar"),
                               QStringLiteral("notificationSettingsBack"), this);
    m_back = bar->backButton();
    connect(m_back, &QToolButton::clicked, this, [this] { closeWithoutValue(this); });
    bar->setTitle(QStringLiteral("Notificações"), QStringLiteral("notificationSettingsTitle"), 700);
    QToolButton* help = bar->addIconAction(QStringLiteral("notificationSettingsHelp"),
                                           QStringLiteral("help_outline"), QStringLiteral("Ajuda"));
    connect(help, &QToolButton::clicked, this, [this] { _showHelpDialog(); });
    return bar;
}

// m_sections is created before the three section builders run, because each of them parents its
// widget to m_sections. Calling a builder earlier would parent it to a null widget.
QWidget* NotificationSettingsScreen::buildMainCard() {
    QWidget* box = card(this, QStringLiteral("notificationMainCard"), 16, QColor());
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    // The bell label is created with a fixed 28 × 28 size and no picture.
    m_bell = new QLabel(box);
    m_bell->setObjectName(QStringLiteral("notificationBell"));
    m_bell->setFixedSize(28, 28);
    heading->addWidget(m_bell);
    heading->addWidget(sectionTitle(QStringLiteral("Configurações de Notificações"), box), 1);
    layout->addLayout(heading);
    layout->addWidget(hint(
        QStringLiteral("Receber alertas sobre estoque baixo e produtos próximos do vencimento"),
        box));

    m_master = new SwitchBox("notificationMaster", AppTheme::primary, true, box);
    // QAbstractButton::toggled fires whenever the checked state changes, including when it is set
    // from code. Any code that sets this switch therefore also starts _toggleNotifications, unless
    // it blocks signals.
    connect(m_master->toggle, &QAbstractButton::toggled, this,
            [this](bool on) { _toggleNotifications(on); });
    layout->addWidget(m_master);

    // A single widget groups the stock, expiry and schedule sections, with a divider before each
    // one. They can then be shown or hidden together under the master switch.
    m_sections = new QWidget(box);
    m_sections->setObjectName(QStringLiteral("notificationSections"));
    auto* sections = new QVBoxLayout(m_sections);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(12);
    sections->addWidget(divider(m_sections, AppTheme::border));
    sections->addWidget(buildStockSection());
    sections->addWidget(divider(m_sections, AppTheme::border));
    sections->addWidget(buildExpirySection());
    sections->addWidget(divider(m_sections, AppTheme::border));
    sections->addWidget(buildScheduleSection());
    layout->addWidget(m_sections);
    return box;
}

// Builds the check interval control: a slider from 1 to 24 with a value pill beside it and "1h"
// and "24h" marks below.
QWidget* NotificationSettingsScreen::buildStockSection() {
    auto* section = new QWidget(m_sections);
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);
    layout->addWidget(sectionTitle(QStringLiteral("Notificações de Estoque"), section));
    layout->addWidget(fieldTitle(QStringLiteral("Intervalo de Verificação"), section));
    m_intervalText = hint(QString(), section);
    m_intervalText->setObjectName(QStringLiteral("intervalText"));
    layout->addWidget(m_intervalText);

    auto* sliderRow = new QHBoxLayout;
    m_intervalSlider = new StepSlider(1, 24, AppTheme::primary, section);
    m_intervalSlider->setObjectName(QStringLiteral("intervalSlider"));
    m_intervalSlider->setAccessibleName(QStringLiteral("Intervalo de Verificação"));
    sliderRow->addWidget(m_intervalSlider, 1);
    // The pill starts empty; this builder sets no text for it.
    m_intervalValue = plainLabel(QString(), QString(), section);
    m_intervalValue->setObjectName(QStringLiteral("intervalValue"));
    m_intervalValue->setMinimumWidth(52);
    m_intervalValue->setAlignment(Qt::AlignCenter);
    setVariant(m_intervalValue, Variant::CountPill);
    sliderRow->addWidget(m_intervalValue);
    layout->addLayout(sliderRow);
    auto* marks = new QHBoxLayout;
    marks->addWidget(hint(QStringLiteral("1h"), section));
    marks->addStretch(1);
    marks->addWidget(hint(QStringLiteral("24h"), section));
    // The trailing 60px keeps the "24h" mark under the slider's end rather than under the value
    // pill.
    marks->addSpacing(60);
    layout->addLayout(marks);
    // Every valueChanged writes straight to the model, so dragging from 1 to 5 calls
    // setCheckInterval four times. Setting the value from code also writes it back.
    connect(m_intervalSlider, &QSlider::valueChanged, this,
            [this](int value) { m_model->setCheckInterval(value); });

    layout->addWidget(fieldTitle(QStringLiteral("Tipo de Notificação"), section));
    m_group = new SwitchBox("groupNotifications", AppTheme::primary, false, section);
    connect(m_group->toggle, &QAbstractButton::toggled, this,
            [this](bool on) { m_model->setGroupNotifications(on); });
    layout->addWidget(m_group);
    return section;
}

// Builds the expiry part: an expiry switch with a details group under it. The group holds the 1 to
// 90 day slider, its pill and the expired-items switch.
QWidget* NotificationSettingsScreen::buildExpirySection() {
    auto* section = new QWidget(m_sections);
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);
    layout->addWidget(sectionTitle(QStringLiteral("Notificações de Validade"), section));
    layout->addWidget(fieldTitle(QStringLiteral("Alertas de Validade"), section));
    m_expiry = new SwitchBox("expiryAlerts", AppTheme::warningStrong, true, section);
    connect(m_expiry->toggle, &QAbstractButton::toggled, this,
            [this](bool on) { m_model->setExpiryNotificationsEnabled(on); });
    layout->addWidget(m_expiry);

    // m_expiryDetails holds everything that depends on the expiry switch, so it can be hidden as
    // one widget.
    m_expiryDetails = new QWidget(section);
    m_expiryDetails->setObjectName(QStringLiteral("expiryDetails"));
    auto* details = new QVBoxLayout(m_expiryDetails);
    details->setContentsMargins(0, 4, 0, 0);
    details->setSpacing(8);
    details->addWidget(fieldTitle(QStringLiteral("Antecedência da Notificação"), m_expiryDetails));
    m_daysText = hint(QString(), m_expiryDetails);
    m_daysText->setObjectName(QStringLiteral("daysText"));
    details->addWidget(m_daysText);
    auto* sliderRow = new QHBoxLayout;
    m_daysSlider = new StepSlider(1, 90, AppTheme::warningStrong, m_expiryDetails);
    m_daysSlider->setObjectName(QStringLiteral("daysSlider"));
    m_daysSlider->setAccessibleName(QStringLiteral("Antecedência da Notificação"));
    sliderRow->addWidget(m_daysSlider, 1);
    m_daysValue = plainLabel(QString(), QString(), m_expiryDetails);
    m_daysValue->setObjectName(QStringLiteral("daysValue"));
    m_daysValue->setMinimumWidth(60);
    m_daysValue->setAlignment(Qt::AlignCenter);
    setVariant(m_daysValue, Variant::CountPill, Tone::Warning);
    sliderRow->addWidget(m_daysValue);
    details->addLayout(sliderRow);
    auto* marks = new QHBoxLayout;
    marks->addWidget(hint(QStringLiteral("1 dia"), m_expiryDetails));
    marks->addStretch(1);
    marks->addWidget(hint(QStringLiteral("90 dias"), m_expiryDetails));
    // The 68px matches the wider days pill (minimum 60 against 52 for the interval pill), so the
    // "90 dias" mark stays under the slider's end.
    marks->addSpacing(68);
    details->addLayout(marks);
    // Like the interval slider, each step writes setExpiryDaysAhead at once, including steps made
    // from code.
    connect(m_daysSlider, &QSlider::valueChanged, this,
            [this](int value) { m_model->setExpiryDaysAhead(value); });

    details->addWidget(fieldTitle(QStringLiteral("Itens Vencidos"), m_expiryDetails));
    m_includeExpired =
        new SwitchBox("includeExpired", AppTheme::dangerStrong, false, m_expiryDetails);
    connect(m_includeExpired->toggle, &QAbstractButton::toggled, this,
            [this](bool on) { m_model->setIncludeExpiredProducts(on); });
    details->addWidget(m_includeExpired);
    layout->addWidget(m_expiryDetails);
    return section;
}

// Builds the working-hours part: a switch and two hour drop-downs inside m_hoursBox. Only the
// start list is filled here; fillEndHours fills the end list.
QWidget* NotificationSettingsScreen::buildScheduleSection() {
    auto* section = new QWidget(m_sections);
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);
    layout->addWidget(sectionTitle(QStringLiteral("Horário das Notificações"), section));
    m_workingHours = new SwitchBox("workingHours", AppTheme::infoStrong, false, section);
    connect(m_workingHours->toggle, &QAbstractButton::toggled, this,
            [this](bool on) { m_model->setOnlyWorkingHours(on); });
    layout->addWidget(m_workingHours);

    m_hoursBox = new QWidget(section);
    m_hoursBox->setObjectName(QStringLiteral("workingHoursFields"));
    auto* box = new QVBoxLayout(m_hoursBox);
    box->setContentsMargins(0, 4, 0, 0);
    box->setSpacing(8);
    box->addWidget(fieldTitle(QStringLiteral("Configurar Horário"), m_hoursBox));
    auto* fields = new QHBoxLayout;
    fields->setSpacing(16);
    // Each call appends one column (a hint label over an HourField) to the shared fields row and
    // returns the drop-down. Start and end therefore sit side by side with equal stretch.
    const auto field = [this, fields](const QString& label, const char* name) {
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        column->addWidget(hint(label, m_hoursBox));
        auto* combo = new HourField(m_hoursBox);
        combo->setObjectName(QString::fromLatin1(name));
        combo->setAccessibleName(label);
        column->addWidget(combo);
        fields->addLayout(column, 1);
        return combo;
    };
    m_startHour = field(QStringLiteral("Início:"), "workStartField");
    m_endHour = field(QStringLiteral("Fim:"), "workEndField");
    // Items are added in hour order with the hour as item data, so each index equals its hour.
    // Index 8 holds "08:00" with data 8.
    for (int h = 0; h <= 23; ++h) m_startHour->addItem(hourText(h), h);
    box->addLayout(fields);
    // activated fires only when the user picks an item, not on changes made from code. The other
    // bound is read back from the model, so choosing start 8 calls setWorkingHours(8,
    // workEndHour()).
    connect(m_startHour, &QComboBox::activated, this, [this](int index) {
        m_model->setWorkingHours(m_startHour->itemData(index).toInt(), m_model->workEndHour());
    });
    // The same applies here, keeping the model's start hour. Choosing "18:00" calls
    // setWorkingHours(workStartHour(), 18).
    connect(m_endHour, &QComboBox::activated, this, [this](int index) {
        m_model->setWorkingHours(m_model->workStartHour(), m_endHour->itemData(index).toInt());
    });
    layout->addWidget(m_hoursBox);
    return section;
}

// Builds the status card. The stock rows are always present; the expiry rows sit in their own
// group with the two summary rows nested inside it. Below come a divider, the next-check row and a
// busy row with a spinner.
QWidget* NotificationSettingsScreen::buildStatusCard() {
    QWidget* box = card(this, QStringLiteral("notificationStatusCard"), 16, QColor());
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(2);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(iconLabel(QStringLiteral("info_outline"), AppTheme::primary, 22, box));
    heading->addWidget(sectionTitle(QStringLiteral("Status"), box), 1);
    layout->addLayout(heading);
    layout->addSpacing(6);

    m_lastStock =
        new StatusRow("statusLastStockCheck", QStringLiteral("Última verificação (estoque)"), box);
    m_lowCount =
        new StatusRow("statusLowStockCount", QStringLiteral("Itens com estoque baixo"), box);
    layout->addWidget(m_lastStock);
    layout->addWidget(m_lowCount);

    m_expiryRows = new QWidget(box);
    auto* expiry = new QVBoxLayout(m_expiryRows);
    expiry->setContentsMargins(0, 0, 0, 0);
    expiry->setSpacing(2);
    expiry->addWidget(divider(m_expiryRows, AppTheme::border));
    m_lastExpiry = new StatusRow("statusLastExpiryCheck",
                                 QStringLiteral("Última verificação (validade)"), m_expiryRows);
    m_expiringCount = new StatusRow("statusExpiringCount",
                                    QStringLiteral("Itens próximos do vencimento"), m_expiryRows);
    expiry->addWidget(m_lastExpiry);
    expiry->addWidget(m_expiringCount);
    // m_summaryRows is a child of m_expiryRows. Hiding the expiry group hides the summary as well,
    // and the summary can also be hidden on its own.
    m_summaryRows = new QWidget(m_expiryRows);
    auto* summary = new QVBoxLayout(m_summaryRows);
    summary->setContentsMargins(0, 0, 0, 0);
    summary->setSpacing(2);
    m_expired = new StatusRow("statusExpired", QStringLiteral("Vencidos"), m_summaryRows);
    m_critical =
        new StatusRow("statusCritical", QStringLiteral("Críticos (≤7 dias)"), m_summaryRows);
    summary->addWidget(m_expired);
    summary->addWidget(m_critical);
    expiry->addWidget(m_summaryRows);
    layout->addWidget(m_expiryRows);

    layout->addWidget(divider(box, AppTheme::border));
    m_next = new StatusRow("statusNextCheck", QStringLiteral("Próxima verificação"), box);
    layout->addWidget(m_next);

    // The busy row's text is fixed to the stock-check wording for every check.
    m_busyRow = new QWidget(box);
    m_busyRow->setObjectName(QStringLiteral("statusBusyRow"));
    auto* busy = new QHBoxLayout(m_busyRow);
    busy->setContentsMargins(0, 8, 0, 0);
    busy->setSpacing(8);
    busy->addWidget(new CircularProgressIndicator(16, 2, AppTheme::textMuted, m_busyRow));
    busy->addWidget(plainLabel(QStringLiteral("Verificando estoque..."), Variant::Hint, m_busyRow),
                    1);
    layout->addWidget(m_busyRow);
    return box;
}

// Lays out the stock and expiry check buttons on one row with equal stretch. The complete check
// and the outlined test button each take a full row below.
QWidget* NotificationSettingsScreen::buildActions() {
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* first = new QHBoxLayout;
    first->setSpacing(12);
    m_checkStock = busyButton("checkStockButton", QStringLiteral("Verificar Estoque"),
                              QStringLiteral("inventory"), AppTheme::primary, box);
    m_checkExpiry = busyButton("checkExpiryButton", QStringLiteral("Verificar Validade"),
                               QStringLiteral("event"), AppTheme::warningStrong, box);
    first->addWidget(m_checkStock, 1);
    first->addWidget(m_checkExpiry, 1);
    layout->addLayout(first);
    m_completeCheck = busyButton("completeCheckButton", QStringLiteral("Verificação Completa"),
                                 QStringLiteral("fact_check"), AppTheme::primary, box);
    layout->addWidget(m_completeCheck);
    m_test = createDialogButton(QStringLiteral("Testar Notificação"), DialogButtonStyle::Outlined,
                                AppTheme::primary, box);
    m_test->setObjectName(QStringLiteral("testNotificationButton"));
    m_test->setIcon(AppIcons::icon(QStringLiteral("notifications"), AppTheme::primary, 20));
    // This style sheet replaces the dialog button's look: a transparent fill with a 2px primary
    // border, and a 25-percent tint on both hover and focus.
    m_test->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; "
                                         "border: 2px solid %1; border-radius: 12px; "
                                         "padding: 12px 16px; font-size: 15px; font-weight: 600; }"
                                         "QPushButton:hover, QPushButton:focus { background: %2; }")
                              .arg(AppTheme::primary.name(), tint(AppTheme::primary, 25)));
    layout->addWidget(m_test);
    // Each click starts its coroutine, and the lambda does not await the returned task.
    connect(m_checkStock, &QAbstractButton::clicked, this, [this] { _forceStockCheck(); });
    connect(m_checkExpiry, &QAbstractButton::clicked, this, [this] { _forceExpiryCheck(); });
    connect(m_completeCheck, &QAbstractButton::clicked, this, [this] { _forceCompleteCheck(); });
    connect(m_test, &QPushButton::clicked, this, [this] { _testNotification(); });
    return box;
}

// Refills the end list so that it only offers hours after the start hour. startHour 8 gives
// "09:00" to "24:00", 16 items; startHour 23 leaves only "24:00". The max with 1 keeps the list
// starting at 1 for any start below 0.
void NotificationSettingsScreen::fillEndHours(int startHour, int endHour) {
    // Blocks the signals that clear, addItem and setCurrentIndex would emit, so refilling reports
    // no index change.
    const QSignalBlocker block(m_endHour);
    m_endHour->clear();
    for (int h = std::max(startHour + 1, 1); h <= 24; ++h) m_endHour->addItem(hourText(h), h);
    // If endHour is not in the new list, findData returns −1 and no item is selected, so the
    // placeholder shows. For example, end 8 after start 8 leaves nothing selected.
    m_endHour->setCurrentIndex(m_endHour->findData(endHour));
}
