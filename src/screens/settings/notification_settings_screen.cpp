#include "screens/settings/notification_settings_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "models/product.h"
#include "providers/provider_registry.h"
#include "providers/stock_notification_provider.h"
#include "screens/common/page_context.h"
#include "services/notification_service.h"
#include "utils/outcome.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/card.h"
#include "widgets/common/circular_progress_indicator.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/icon_arrow_combo_box.h"
#include "widgets/common/labels.h"
#include "widgets/common/loading_button.h"
#include "widgets/common/navigator.h"
#include "widgets/common/page_app_bar.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/tint.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/theme/app_theme.h"

namespace {

constexpr int kMaxContentWidth = 760;
constexpr int kMessageMs = 4000;

QString hourText(int hour) {
    return QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'));
}

QString daysText(int days) {
    return days == 1 ? QStringLiteral("%1 dia").arg(days) : QStringLiteral("%1 dias").arg(days);
}

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    return plainLabel(
        text, QStringLiteral("font-size: 17px; font-weight: 700; color: " QSS_TEXT ";"), parent);
}

QLabel* fieldTitle(const QString& text, QWidget* parent) {
    return plainLabel(
        text, QStringLiteral("font-size: 14px; font-weight: 600; color: " QSS_TEXT_SECONDARY ";"),
        parent);
}

QLabel* hint(const QString& text, QWidget* parent) {
    auto* label =
        plainLabel(text, QStringLiteral("font-size: 13px; color: " QSS_TEXT_SUBTLE ";"), parent);
    label->setWordWrap(true);
    return label;
}

// A slider in the page's colours (the kit leaves the wheel to the page unless
// it has focus).
class StepSlider : public QSlider {
public:
    StepSlider(int minimum, int maximum, const QColor& colour, QWidget* parent)
        : QSlider(Qt::Horizontal, parent) {
        setRange(minimum, maximum);
        setSingleStep(1);
        setPageStep(1);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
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
    explicit HourField(QWidget* parent) : IconArrowComboBox(32, parent) {
        setCursor(Qt::PointingHandCursor);
        setMinimumWidth(110);
        setMinimumHeight(40);
        setPlaceholderText(QStringLiteral("--:--"));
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
    auto* button = new LoadingButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setColour(colour);
    button->setIcon(AppIcons::icon(icon, Qt::white, 20));
    button->setIconSize(QSize(20, 20));
    return button;
}

}  // namespace

// One status row: a label at the left, the value in a tinted chip at the right.
class NotificationSettingsScreen::StatusRow : public QWidget {
public:
    StatusRow(const char* name, const QString& label, QWidget* parent) : QWidget(parent) {
        setObjectName(QString::fromLatin1(name));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 6, 0, 6);
        m_label = plainLabel(
            label, QStringLiteral("font-size: 14px; color: " QSS_TEXT_SECONDARY ";"), this);
        row->addWidget(m_label, 1);
        m_value = plainLabel(QString(), QString(), this);
        m_value->setObjectName(QString::fromLatin1(name) + QStringLiteral("Value"));
        row->addWidget(m_value);
    }
    void setValue(const QString& text, const QColor& colour) {
        m_value->setText(text);
        m_value->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 600; color: %1; "
                                              "background: %2; border-radius: 10px; "
                                              "padding: 3px 10px;")
                                   .arg(colour.name(), tint(colour, 30)));
        m_colour = colour;
    }
    QString value() const { return m_value->text(); }
    QColor colour() const { return m_colour; }

private:
    QLabel* m_label;
    QLabel* m_value;
    QColor m_colour;
};

// A switch in a tinted box, with a title, a subtitle and an optional mark
// at its left that follows the switch.
class NotificationSettingsScreen::SwitchBox : public QWidget {
public:
    SwitchBox(const char* name, const QColor& colour, bool withMark, QWidget* parent)
        : QWidget(parent), m_colour(colour) {
        setObjectName(QString::fromLatin1(name));
        setAttribute(Qt::WA_StyledBackground);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 10, 10);
        row->setSpacing(12);
        if (withMark) {
            m_mark = new QLabel(this);
            m_mark->setFixedSize(24, 24);
            row->addWidget(m_mark);
            m_busy = new CircularProgressIndicator(20, 2.5, colour, this);
            m_busy->hide();
            row->addWidget(m_busy);
        }
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        m_title = plainLabel(
            QString(), QStringLiteral("font-size: 15px; font-weight: 600; color: " QSS_TEXT ";"),
            this);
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

    // Shows `on` without reporting it as a change.
    void show(bool on, const QString& title, const QString& subtitle, bool tinted) {
        const QSignalBlocker block(toggle);
        toggle->setChecked(on);
        toggle->setAccessibleName(title);
        m_title->setText(title);
        m_subtitle->setText(subtitle);
        const QColor box = tinted ? m_colour : AppTheme::textMuted;
        setStyleSheet(
            QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                .arg(objectName(), tint(box, 20), tint(box, 70)));
        if (m_mark) {
            m_mark->setPixmap(
                AppIcons::pixmap(on ? QStringLiteral("check_circle") : QStringLiteral("cancel"),
                                 on ? m_colour : AppTheme::textMuted, 24, devicePixelRatioF()));
        }
    }
    void setBusy(bool busy) {
        if (!m_mark) return;
        m_mark->setVisible(!busy);
        m_busy->setVisible(busy);
    }

    ToggleSwitch* toggle = nullptr;

private:
    QColor m_colour;
    QLabel* m_mark = nullptr;
    CircularProgressIndicator* m_busy = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
};

NotificationSettingsScreen::NotificationSettingsScreen(QWidget* parent)
    : QWidget(parent), m_model(provider<StockNotificationProvider>()) {
    setObjectName(QStringLiteral("notificationSettingsScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setVariant(this, Variant::Tinted);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(buildHeader());

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("notificationSettingsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    setVariant(scroll, Variant::Clear);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("notificationSettingsBody"));
    setVariant(body, Variant::Clear);
    auto* centre = new QHBoxLayout(body);
    centre->setContentsMargins(16, 20, 16, 24);
    auto* column = new QVBoxLayout;
    column->setSpacing(16);
    column->addWidget(buildMainCard());
    column->addWidget(buildStatusCard());
    column->addWidget(buildActions());
    column->addStretch(1);
    auto* holder = new QWidget(body);
    holder->setMaximumWidth(kMaxContentWidth);
    holder->setLayout(column);
    column->setContentsMargins(0, 0, 0, 0);
    centre->addStretch(0);
    centre->addWidget(holder, 1);
    centre->addStretch(0);
    scroll->setWidget(body);
    page->addWidget(scroll, 1);

    connect(m_model, &StockNotificationProvider::changed, this, [this] { refresh(); });
    refresh();
}

NotificationSettingsScreen::~NotificationSettingsScreen() = default;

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

QWidget* NotificationSettingsScreen::buildMainCard() {
    QWidget* box = card(this, QStringLiteral("notificationMainCard"), 16, QColor());
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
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
    connect(m_master->toggle, &QAbstractButton::toggled, this,
            [this](bool on) { _toggleNotifications(on); });
    layout->addWidget(m_master);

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
    m_intervalValue = plainLabel(QString(), QString(), section);
    m_intervalValue->setObjectName(QStringLiteral("intervalValue"));
    m_intervalValue->setMinimumWidth(52);
    m_intervalValue->setAlignment(Qt::AlignCenter);
    m_intervalValue->setStyleSheet(
        QStringLiteral("font-size: 13px; font-weight: 700; color: white; "
                       "background: %1; border-radius: 10px; padding: 3px 8px;")
            .arg(AppTheme::primary.name()));
    sliderRow->addWidget(m_intervalValue);
    layout->addLayout(sliderRow);
    auto* marks = new QHBoxLayout;
    marks->addWidget(hint(QStringLiteral("1h"), section));
    marks->addStretch(1);
    marks->addWidget(hint(QStringLiteral("24h"), section));
    marks->addSpacing(60);
    layout->addLayout(marks);
    connect(m_intervalSlider, &QSlider::valueChanged, this,
            [this](int value) { m_model->setCheckInterval(value); });

    layout->addWidget(fieldTitle(QStringLiteral("Tipo de Notificação"), section));
    m_group = new SwitchBox("groupNotifications", AppTheme::primary, false, section);
    connect(m_group->toggle, &QAbstractButton::toggled, this,
            [this](bool on) { m_model->setGroupNotifications(on); });
    layout->addWidget(m_group);
    return section;
}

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
    m_daysValue->setStyleSheet(
        QStringLiteral("font-size: 13px; font-weight: 700; color: white; "
                       "background: %1; border-radius: 10px; padding: 3px 8px;")
            .arg(AppTheme::warningStrong.name()));
    sliderRow->addWidget(m_daysValue);
    details->addLayout(sliderRow);
    auto* marks = new QHBoxLayout;
    marks->addWidget(hint(QStringLiteral("1 dia"), m_expiryDetails));
    marks->addStretch(1);
    marks->addWidget(hint(QStringLiteral("90 dias"), m_expiryDetails));
    marks->addSpacing(68);
    details->addLayout(marks);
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
    for (int h = 0; h <= 23; ++h) m_startHour->addItem(hourText(h), h);
    box->addLayout(fields);
    connect(m_startHour, &QComboBox::activated, this, [this](int index) {
        m_model->setWorkingHours(m_startHour->itemData(index).toInt(), m_model->workEndHour());
    });
    connect(m_endHour, &QComboBox::activated, this, [this](int index) {
        m_model->setWorkingHours(m_model->workStartHour(), m_endHour->itemData(index).toInt());
    });
    layout->addWidget(m_hoursBox);
    return section;
}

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
    m_test->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; "
                                         "border: 2px solid %1; border-radius: 12px; "
                                         "padding: 12px 16px; font-size: 15px; font-weight: 600; }"
                                         "QPushButton:hover, QPushButton:focus { background: %2; }")
                              .arg(AppTheme::primary.name(), tint(AppTheme::primary, 25)));
    layout->addWidget(m_test);
    connect(m_checkStock, &QAbstractButton::clicked, this, [this] { _forceStockCheck(); });
    connect(m_checkExpiry, &QAbstractButton::clicked, this, [this] { _forceExpiryCheck(); });
    connect(m_completeCheck, &QAbstractButton::clicked, this, [this] { _forceCompleteCheck(); });
    connect(m_test, &QPushButton::clicked, this, [this] { _testNotification(); });
    return box;
}

void NotificationSettingsScreen::fillEndHours(int startHour, int endHour) {
    const QSignalBlocker block(m_endHour);
    m_endHour->clear();
    for (int h = std::max(startHour + 1, 1); h <= 24; ++h) m_endHour->addItem(hourText(h), h);
    m_endHour->setCurrentIndex(m_endHour->findData(endHour));
}

void NotificationSettingsScreen::refresh() {
    const StockNotificationProvider& m = *m_model;
    const bool on = m.notificationsEnabled();
    const QDateTime now = m.now();

    m_bell->setPixmap(AppIcons::pixmap(
        on ? QStringLiteral("notifications_active") : QStringLiteral("notifications_off"),
        on ? AppTheme::primary : AppTheme::textMuted, 28, devicePixelRatioF()));
    m_master->show(on,
                   on ? QStringLiteral("Notificações Habilitadas")
                      : QStringLiteral("Notificações Desabilitadas"),
                   on ? QStringLiteral("Você receberá alertas automáticos")
                      : QStringLiteral("Nenhum alerta será enviado"),
                   on);
    m_master->setBusy(_isToggling);
    m_master->toggle->setEnabled(!_isToggling);
    m_sections->setVisible(on);

    const int hours = m.checkIntervalHours();
    m_intervalText->setText(hours == 1
                                ? QStringLiteral("Verificar estoque a cada %1 hora").arg(hours)
                                : QStringLiteral("Verificar estoque a cada %1 horas").arg(hours));
    {
        const QSignalBlocker block(m_intervalSlider);
        m_intervalSlider->setValue(hours);
    }
    m_intervalValue->setText(QStringLiteral("%1h").arg(hours));
    const bool grouped = m.groupNotifications();
    m_group->show(grouped, QStringLiteral("Agrupar notificações"),
                  grouped ? QStringLiteral("Uma notificação resumindo todos os produtos")
                          : QStringLiteral("Uma notificação para cada produto (máx. 5)"),
                  grouped);

    const bool expiry = m.expiryNotificationsEnabled();
    m_expiry->show(expiry, expiry ? QStringLiteral("Habilitado") : QStringLiteral("Desabilitado"),
                   QStringLiteral("Notificar sobre produtos próximos do vencimento ou já vencidos"),
                   expiry);
    m_expiryDetails->setVisible(expiry);
    const int days = m.expiryDaysAhead();
    m_daysText->setText(QStringLiteral("Notificar produtos que vencem em até ") + daysText(days));
    {
        const QSignalBlocker block(m_daysSlider);
        m_daysSlider->setValue(days);
    }
    m_daysValue->setText(daysText(days));
    m_includeExpired->show(
        m.includeExpiredProducts(), QStringLiteral("Incluir produtos já vencidos"),
        QStringLiteral("Notificar também sobre produtos que já passaram da validade"), true);

    const bool working = m.onlyWorkingHours();
    m_workingHours->show(working, QStringLiteral("Apenas em horário comercial"),
                         working ? QStringLiteral("Segunda à sexta, %1h às %2h")
                                       .arg(m.workStartHour())
                                       .arg(m.workEndHour())
                                 : QStringLiteral("Notificar a qualquer hora do dia"),
                         true);
    m_hoursBox->setVisible(working);
    {
        const QSignalBlocker block(m_startHour);
        m_startHour->setCurrentIndex(m_startHour->findData(m.workStartHour()));
    }
    fillEndHours(m.workStartHour(), m.workEndHour());

    const auto timeRow = [&now](StatusRow* row, const std::optional<QDateTime>& time) {
        if (time)
            row->setValue(_formatDateTime(*time, now), AppTheme::successStrong);
        else
            row->setValue(QStringLiteral("Nunca"), AppTheme::warningStrong);
    };
    timeRow(m_lastStock, m.lastStockCheck());
    const qsizetype low = m.lowStockProducts().size();
    m_lowCount->setValue(QString::number(low),
                         low == 0 ? AppTheme::successStrong : AppTheme::dangerStrong);
    m_expiryRows->setVisible(expiry);
    timeRow(m_lastExpiry, m.lastExpiryCheck());
    const qsizetype expiring = m.expiringProducts().size();
    m_expiringCount->setValue(QString::number(expiring),
                              expiring == 0 ? AppTheme::successStrong : AppTheme::warningStrong);
    m_summaryRows->setVisible(!m.expirySummary().isEmpty());
    const int expired = m.expirySummary().value(QStringLiteral("expired"), 0);
    const int critical = m.expirySummary().value(QStringLiteral("critical"), 0);
    m_expired->setValue(QString::number(expired),
                        expired != 0 ? AppTheme::error : AppTheme::successStrong);
    m_critical->setValue(QString::number(critical),
                         critical != 0 ? AppTheme::dangerStrong : AppTheme::successStrong);
    const std::optional<QDateTime> next = m.nextScheduledCheck();
    m_next->setValue(formatNextCheck(next, now), next ? AppTheme::primary : AppTheme::textMuted);
    m_busyRow->setVisible(m.isChecking());

    const bool checking = m.isChecking();
    m_checkStock->setEnabled(on && !checking);
    m_checkStock->setText(checking ? QStringLiteral("Verificando...")
                                   : QStringLiteral("Verificar Estoque"));
    m_checkStock->setLoading(checking);
    m_checkExpiry->setEnabled(on && expiry && !checking);
    m_completeCheck->setEnabled(on && !checking);
    m_completeCheck->setText(checking ? QStringLiteral("Verificando...")
                                      : QStringLiteral("Verificação Completa"));
    m_completeCheck->setLoading(checking);
}

QString NotificationSettingsScreen::_formatDateTime(const QDateTime& time, const QDateTime& now) {
    const qint64 seconds = time.secsTo(now);
    if (seconds < 0) return QStringLiteral("Agora mesmo");
    const qint64 days = seconds / 86400;
    if (days > 0) return QStringLiteral("%1d atrás").arg(days);
    const qint64 hours = seconds / 3600;
    if (hours > 0) return QStringLiteral("%1h atrás").arg(hours);
    const qint64 minutes = seconds / 60;
    if (minutes < 1) return QStringLiteral("Agora mesmo");
    return QStringLiteral("%1min atrás").arg(minutes);
}

QString NotificationSettingsScreen::formatNextCheck(const std::optional<QDateTime>& next,
                                                    const QDateTime& now) {
    if (!next) return QStringLiteral("Não agendada");
    if (*next <= now) return QStringLiteral("Agora");
    const QDateTime local = next->toLocalTime();
    const QDate today = now.toLocalTime().date();
    const QString time = local.toString(QStringLiteral("HH:mm"));
    if (local.date() == today) return QStringLiteral("hoje ") + time;
    if (local.date() == today.addDays(1)) return QStringLiteral("amanhã ") + time;
    return local.toString(QStringLiteral("dd/MM HH:mm"));
}

QCoro::Task<> NotificationSettingsScreen::_toggleNotifications(bool enabled) {
    QPointer<NotificationSettingsScreen> self(this);
    _isToggling = true;
    refresh();
    const Outcome<void> saved = co_await attempt(m_model->setNotificationsEnabled(enabled));
    if (!self) co_return;
    std::optional<QString> failure;
    if (!saved.ok()) failure = saved.error();
    if (saved.ok() && enabled) {
        const Outcome<bool> allowed =
            co_await attempt(NotificationService::areNotificationsEnabled());
        if (!self) co_return;
        if (!allowed.ok()) {
            failure = allowed.error();
        } else if (allowed.value()) {
            showSnackBar(this, QStringLiteral("✅ Notificações habilitadas"), AppTheme::success,
                         kMessageMs);
        } else {
            SnackBarOptions options;
            options.backgroundColour = AppTheme::warning;
            options.durationMs = kMessageMs;
            options.action = SnackBarAction{QStringLiteral("Configurações"), [] {}};
            SnackBarMessenger::of(this)->showSnackBar(
                QStringLiteral("⚠️ Habilite as notificações nas configurações do sistema"),
                options);
        }
    } else if (saved.ok()) {
        showSnackBar(this, QStringLiteral("✅ Notificações desabilitadas"), AppTheme::warning,
                     kMessageMs);
    }
    if (failure) showErrorMessage(this, QStringLiteral("❌ Erro: ") + *failure);
    _isToggling = false;
    refresh();
}

namespace {

// Runs one of the model's checks and tells how it went; the model handles
// the failures of its own fetches.
QCoro::Task<> runCheck(QPointer<QWidget> page, QCoro::Task<> check, QString done, QString failed) {
    const Outcome<void> ran = co_await attempt(std::move(check));
    if (!page || !isStillShown(page)) co_return;
    if (ran.ok())
        showSnackBar(page, done, QColor(), kMessageMs);
    else
        showErrorMessage(page, failed + ran.error());
}

}  // namespace

QCoro::Task<> NotificationSettingsScreen::_forceStockCheck() {
    return runCheck(this, m_model->forceStockCheck(),
                    QStringLiteral("🔄 Verificação de estoque iniciada"),
                    QStringLiteral("❌ Erro ao verificar estoque: "));
}

QCoro::Task<> NotificationSettingsScreen::_forceExpiryCheck() {
    return runCheck(this, m_model->forceExpiryCheck(),
                    QStringLiteral("🗓️ Verificação de validade iniciada"),
                    QStringLiteral("❌ Erro ao verificar validade: "));
}

QCoro::Task<> NotificationSettingsScreen::_forceCompleteCheck() {
    return runCheck(this, m_model->forceCompleteCheck(),
                    QStringLiteral("🔄 Verificação completa iniciada"),
                    QStringLiteral("❌ Erro na verificação completa: "));
}

QCoro::Task<> NotificationSettingsScreen::_testNotification() {
    QPointer<NotificationSettingsScreen> self(this);
    Product sample;
    sample.id = 999;
    sample.name = QStringLiteral("Produto Teste");
    sample.purchasePrice = 0;
    sample.salePrice = 10;
    sample.stockQuantity = 2;
    sample.minStock = 5;
    sample.isActive = true;
    sample.isKit = false;
    sample.hasGrid = false;
    const QList<Product> samples{sample};
    const Outcome<void> sent =
        co_await attempt(NotificationService::showGroupedNotification(samples));
    if (!self) co_return;
    if (sent.ok())
        showSnackBar(this, QStringLiteral("🔔 Notificação de teste enviada"), QColor(), kMessageMs);
    else
        showErrorMessage(this, QStringLiteral("❌ Erro ao enviar notificação: ") + sent.error());
}

QCoro::Task<> NotificationSettingsScreen::_showHelpDialog() {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("notificationHelpDialog"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(
        plainLabel(QStringLiteral("Como Funcionam as Notificações"), Variant::Heading, content));
    auto* scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    auto* items = new QVBoxLayout(list);
    items->setContentsMargins(0, 0, 8, 0);
    items->setSpacing(4);
    const std::pair<const char*, const char*> entries[] = {
        {"🔔 Notificações Automáticas",
         "O app verifica automaticamente seus produtos e envia notificações para estoque baixo e "
         "produtos próximos do vencimento."},
        {"📦 Estoque Baixo", "Notifica quando produtos estão abaixo do estoque mínimo configurado."},
        {"🗓️ Validade",
         "Alerta sobre produtos próximos do vencimento ou já vencidos. Configure quantos dias de "
         "antecedência deseja ser notificado."},
        {"⏰ Frequência", "Configure o intervalo entre verificações de 1 a 24 horas."},
        {"🕐 Horários",
         "Escolha receber notificações apenas em horário comercial ou a qualquer momento."},
        {"📱 Tipos", "Receba uma notificação resumo ou notificações individuais para cada produto."},
    };
    for (const auto& [heading, text] : entries) {
        items->addWidget(plainLabel(
            QString::fromUtf8(heading),
            QStringLiteral("font-size: 15px; font-weight: 700; color: " QSS_TEXT ";"), list));
        QLabel* body = hint(QString::fromUtf8(text), list);
        body->setStyleSheet(QStringLiteral("font-size: 14px; color: " QSS_TEXT_SECONDARY ";"));
        items->addWidget(body);
        items->addSpacing(8);
    }
    scroll->setWidget(list);
    scroll->setMinimumHeight(260);
    layout->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* ok = createDialogButton(QStringLiteral("Entendi"), DialogButtonStyle::Text,
                                         AppTheme::primary, content);
    ok->setObjectName(QStringLiteral("notificationHelpClose"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, ok, [ok] { closeWithoutValue(ok); });
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    DialogOptions options;
    options.maxWidth = 520;
    co_await showAppDialog(content, options, this);
}

void NotificationSettingsScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only a page with one below it has somewhere to go back to.
    Navigator* navigator = navigatorOf(this);
    m_back->setVisible(navigator && navigator->pages().indexOf(this) > 0);
    refresh();
}

void NotificationSettingsScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_back->isVisible()) {
        closeWithoutValue(this);
        return;
    }
    QWidget::keyPressEvent(event);
}
