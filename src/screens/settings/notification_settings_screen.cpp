/*
 * Shows and edits the stock and expiry alert settings held by the StockNotificationProvider, and
 * runs its checks on demand. The constructor builds a header and a scrolling, width-capped column
 * of cards, then ties the model's changed signal to refresh(). refresh() redraws every switch,
 * slider, status row and button from the model; it also runs on each show. The coroutine handlers
 * call the model or the notification service, guard the page with a QPointer across each await,
 * and report by snack bar or error message. _isToggling marks a master-switch save in progress,
 * and refresh reads it to show the spinner and lock the switch.
 */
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
#include "screens/settings/notification_settings_parts.h"
#include "services/notification_service.h"
#include "utils/outcome.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/labels.h"
#include "widgets/common/loading_button.h"
#include "widgets/common/navigator.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/theme/app_theme.h"

using namespace notification_settings_detail;

namespace {

// The column of cards grows no wider than this; a wider window gives the rest to the stretches on
// either side.
constexpr int kMaxContentWidth = 760;
// Display time, in milliseconds, of each snack bar this page shows.
constexpr int kMessageMs = 4000;

// Singular only for exactly one: 1 gives "1 dia", while 0 and 7 give "0 dias" and "7 dias".
QString daysText(int days) {
    return days == 1 ? QStringLiteral("%1 dia").arg(days) : QStringLiteral("%1 dias").arg(days);
}

}  // namespace

// The model comes from the provider registry; the page only reads it in refresh and writes it
// through the handlers.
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
    // The holder has stretch 1 between two stretch-0 spacers, so it takes the width up to
    // kMaxContentWidth. Past that, the spacers share the rest and the column stays centred.
    auto* holder = new QWidget(body);
    holder->setMaximumWidth(kMaxContentWidth);
    holder->setLayout(column);
    column->setContentsMargins(0, 0, 0, 0);
    centre->addStretch(0);
    centre->addWidget(holder, 1);
    centre->addStretch(0);
    scroll->setWidget(body);
    page->addWidget(scroll, 1);

    // Every model change redraws the whole page. The direct call draws the first state before any
    // change arrives.
    connect(m_model, &StockNotificationProvider::changed, this, [this] { refresh(); });
    refresh();
}

NotificationSettingsScreen::~NotificationSettingsScreen() = default;

void NotificationSettingsScreen::refresh() {
    const StockNotificationProvider& m = *m_model;
    const bool on = m.notificationsEnabled();
    // now is read once from the model, so every relative time on this pass is measured from the
    // same instant.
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
    // While a master-switch save is pending, the mark turns into a spinner and the switch cannot
    // be flipped again.
    m_master->setBusy(_isToggling);
    m_master->toggle->setEnabled(!_isToggling);
    // With alerts off, all the detail sections are hidden.
    m_sections->setVisible(on);

    const int hours = m.checkIntervalHours();
    m_intervalText->setText(hours == 1
                                ? QStringLiteral("Verificar estoque a cada %1 hora").arg(hours)
                                : QStringLiteral("Verificar estoque a cada %1 horas").arg(hours));
    {
        // The slider's signals are blocked so that putting the model's value back into it is not
        // taken as the user moving it.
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
        // findData matches the hour stored as item data. An hour not in the list gives -1, which
        // leaves the box with no selection.
        m_startHour->setCurrentIndex(m_startHour->findData(m.workStartHour()));
    }
    // Called after the start box is set, with both stored hours.
    fillEndHours(m.workStartHour(), m.workEndHour());

    // A check that has run shows its age against now in the success colour; a check never run
    // shows "Nunca" in the warning colour.
    const auto timeRow = [&now](StatusRow* row, const std::optional<QDateTime>& time) {
        if (time)
            row->setValue(_formatDateTime(*time, now), AppTheme::successStrong);
        else
            row->setValue(QStringLiteral("Nunca"), AppTheme::warningStrong);
    };
    timeRow(m_lastStock, m.lastStockCheck());
    // Zero low-stock products shows green; any other count shows the danger colour.
    const qsizetype low = m.lowStockProducts().size();
    m_lowCount->setValue(QString::number(low),
                         low == 0 ? AppTheme::successStrong : AppTheme::dangerStrong);
    m_expiryRows->setVisible(expiry);
    timeRow(m_lastExpiry, m.lastExpiryCheck());
    const qsizetype expiring = m.expiringProducts().size();
    m_expiringCount->setValue(QString::number(expiring),
                              expiring == 0 ? AppTheme::successStrong : AppTheme::warningStrong);
    // The expired and critical rows show only when the model has a summary. Keys missing from it
    // count as 0.
    m_summaryRows->setVisible(!m.expirySummary().isEmpty());
    const int expired = m.expirySummary().value(QStringLiteral("expired"), 0);
    const int critical = m.expirySummary().value(QStringLiteral("critical"), 0);
    m_expired->setValue(QString::number(expired),
                        expired != 0 ? AppTheme::error : AppTheme::successStrong);
    m_critical->setValue(QString::number(critical),
                         critical != 0 ? AppTheme::dangerStrong : AppTheme::successStrong);
    const std::optional<QDateTime> next = m.nextScheduledCheck();
    // No scheduled check reads "Não agendada" in muted grey.
    m_next->setValue(formatNextCheck(next, now), next ? AppTheme::primary : AppTheme::textMuted);
    m_busyRow->setVisible(m.isChecking());

    const bool checking = m.isChecking();
    // A check needs alerts on and no check already running; the expiry check also needs expiry
    // alerts on. Only the stock and complete buttons change their text and spinner while a check
    // runs.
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

// Gives the age of `time` at `now` in its largest whole unit. 90000 s gives "1d atrás", 7200 s
// gives "2h atrás" and 150 s gives "2min atrás". Anything under a minute, or a time in the future,
// gives "Agora mesmo". Integer division truncates, so 86399 s still reads "23h atrás".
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

// A missing time reads "Não agendada", and a time already reached reads "Agora". Otherwise the
// local time is shown, prefixed "hoje" or "amanhã" when its local date is today or tomorrow, as in
// "amanhã 08:30". Any later date shows day and month, as in "14/03 08:30".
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

// Saves the master switch and, when turning it on, asks the system whether notifications are
// allowed. _isToggling is set and refresh run first, so the spinner shows during the save; both
// are undone at the end. If the page is destroyed across an await, the coroutine returns at once.
QCoro::Task<> NotificationSettingsScreen::_toggleNotifications(bool enabled) {
    QPointer<NotificationSettingsScreen> self(this);
    _isToggling = true;
    refresh();
    const Outcome<void> saved = co_await attempt(m_model->setNotificationsEnabled(enabled));
    if (!self) co_return;
    std::optional<QString> failure;
    // A failed save skips the permission check. failure holds the single error shown at the end.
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
        // Turning alerts off is confirmed in the warning colour, not the success one.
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
    // A failing check becomes the Outcome's error, which is appended to `failed`.
    const Outcome<void> ran = co_await attempt(std::move(check));
    // Nothing is reported once the page is destroyed or no longer shown.
    if (!page || !isStillShown(page)) co_return;
    if (ran.ok())
        showSnackBar(page, done, QColor(), kMessageMs);
    else
        showErrorMessage(page, failed + ran.error());
}

}  // namespace

// The three force handlers differ only in the model call and the texts passed to runCheck. The
// check task is created here and awaited inside runCheck.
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

// Sends one grouped notification for a made-up product below its minimum stock (2 against 5), so
// an alert can be seen without a real check.
QCoro::Task<> NotificationSettingsScreen::_testNotification() {
    QPointer<NotificationSettingsScreen> self(this);
    Product sample;
    sample.id = 999;
    sample.name = QStringLiteral("Produto Teste");
    sample.purchasePrice = Money();
    sample.salePrice = Money::fromCents(1000);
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

// Builds a help dialog of heading-and-text pairs in a scroll area and waits until "Entendi" closes
// it without a value. The content widget has no parent when it is passed to showAppDialog.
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
    // Kept as UTF-8 C strings and turned into text by QString::fromUtf8, since each heading begins
    // with an emoji.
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
        // Replaces hint's smaller, subtler style with larger secondary text; the word wrap set by
        // hint stays.
        body->setStyleSheet(QStringLiteral("font-size: 14px; color: " QSS_TEXT_SECONDARY ";"));
        items->addWidget(body);
        items->addSpacing(8);
    }
    scroll->setWidget(list);
    // Keeps a few entries readable even when the dialog is given little height.
    scroll->setMinimumHeight(260);
    layout->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* ok = createDialogButton(QStringLiteral("Entendi"), DialogButtonStyle::Text,
                                         AppTheme::primary, content);
    ok->setObjectName(QStringLiteral("notificationHelpClose"));
    ok->setDefault(true);
    // ok is both the sender and the context, so the connection goes away with the button.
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
    // Redrawn on every show, so relative times such as "5min atrás" are current when the page
    // comes back into view.
    refresh();
}

void NotificationSettingsScreen::keyPressEvent(QKeyEvent* event) {
    // Escape closes the page only when the back button is shown, that is, when a page lies beneath
    // it. Otherwise the key goes on to QWidget's handling.
    if (event->key() == Qt::Key_Escape && m_back->isVisible()) {
        closeWithoutValue(this);
        return;
    }
    QWidget::keyPressEvent(event);
}
