/*
 * Keeps the stock-alert options in the preference store and runs the low-stock and expiry checks,
 * which fetch product lists from the API and raise device notifications. init reads the options,
 * starts the notification and background services, and runs a low-stock check when one is due; a
 * start-up failure turns the alerts off and saves that. Each check sets _isChecking and notifies
 * listeners around its work. It keeps the fetched list and the check time, saves the options, then
 * sends grouped or single alerts. Longer flows hold a QPointer and stop after an await once the
 * provider is gone; setters clamp their input, save and notify.
 */
#include "providers/stock_notification_provider.h"

#include <qcoro/qcorotimer.h>
#include <QDebug>
#include <algorithm>
#include <cmath>

#include "services/api_service.h"
#include "services/notification_service.h"
#include "services/preference_store.h"
#include "services/stock_check_service.h"
#include "utils/app_exception.h"
#include "utils/outcome.h"

namespace {

// Single alerts go out for the first few products only.
constexpr int kMaxSingleAlerts = 5;

// The five counts a summary holds when the reply brings no summary object; each of them is then 0.
const QStringList kSummaryKeys{QStringLiteral("total"), QStringLiteral("expired"),
                               QStringLiteral("critical"), QStringLiteral("warning"),
                               QStringLiteral("normal")};

// Turns the Latin-1 PreferenceKeys names into the QString keys the store takes.
QString key(const char* name) {
    return QString::fromLatin1(name);
}

QString stateText(bool on) {
    return on ? QStringLiteral("habilitadas") : QStringLiteral("desabilitadas");
}

// Check times are kept as local time without a zone designator.
QString storedTime(const QDateTime& time) {
    return time.toLocalTime().toString(Qt::ISODateWithMs);
}

// Reads text written by storedTime; text without a zone is taken as local time, so the round trip
// keeps the clock reading. The throw is caught by attemptNow in _loadSettings, and lastStockCheck
// is read last there, so every other option is already set when it fails.
QDateTime readStoredTime(const QString& text) {
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid()) throw AppException(QStringLiteral("Data inválida: ") + text);
    return time.toLocalTime();
}

// A count of the summary as a whole number: numbers are cut toward zero,
// numeric text is read, anything else counts 0.
int summaryCount(const OrderedJson& value) {
    // Examples: 3.9 gives 3, -2.7 gives -2, " 12 " gives 12 and "4.5" gives 4, while "abc", a NaN
    // or an object gives 0.
    if (value.isInteger()) return int(value.toInteger());
    if (value.isDouble()) {
        const double d = value.toDouble();
        return std::isfinite(d) ? int(std::trunc(d)) : 0;
    }
    if (value.isString()) {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        return ok && std::isfinite(d) ? int(std::trunc(d)) : 0;
    }
    return 0;
}

}  // namespace

// The clock defaults to the system's local time; setClock replaces it.
StockNotificationProvider::StockNotificationProvider()
    : m_clock([] { return QDateTime::currentDateTime(); }) {}

void StockNotificationProvider::setClock(Clock clock) {
    // An empty function restores the system clock, so now() never calls an empty std::function.
    m_clock = clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); });
}

QDateTime StockNotificationProvider::now() const {
    return m_clock();
}

// The options are loaded before the services start because _notificationsEnabled decides whether
// background checks start. self is tested after the awaits because the provider may be destroyed
// while one is pending.
QCoro::Task<> StockNotificationProvider::init() {
    QPointer<StockNotificationProvider> self(this);
    qDebug().noquote() << QStringLiteral("🔔 Inicializando StockNotificationProvider...");
    co_await _loadSettings();
    if (!self) co_return;
    // attempt turns a throw from _startNotifications into a failed Outcome, so init itself lets no
    // failure out.
    const Outcome<void> started = co_await attempt(_startNotifications());
    if (!started.ok())
        qWarning().noquote() << QStringLiteral("❌ Erro crítico ao inicializar notificações: ") +
                                    started.error();
    if (!self) co_return;
    // A failure while the alerts are still on turns them off and saves that, so the next start
    // skips the services. If _startNotifications already turned them off, nothing more is saved
    // here.
    if (!started.ok() && _notificationsEnabled) {
        _notificationsEnabled = false;
        co_await _saveSettings();
        qDebug().noquote() << QStringLiteral("🔄 Notificações desabilitadas devido ao erro crítico");
    }
    // Counted only when init reaches its end, not when the provider went away during an await.
    ++m_initCount;
    notifyListeners();
}

// The notification service and, when the alerts are on, the background
// checks and the check that is due; a failure passes on to init.
QCoro::Task<> StockNotificationProvider::_startNotifications() {
    QPointer<StockNotificationProvider> self(this);
    // When the service is unavailable or the alerts are off, the else branch runs, and it turns
    // the alerts off only if they were on.
    const bool available = co_await NotificationService::initialize();
    if (!self) co_return;
    if (available && _notificationsEnabled) {
        qDebug().noquote() << QStringLiteral("✅ Serviço de notificações inicializado");
        // A background-service failure is only logged; the due check below still runs.
        const Outcome<void> background = co_await attempt(StockCheckService::initialize());
        if (background.ok()) {
            qDebug().noquote() << QStringLiteral(
                "✅ Serviço de verificação em background inicializado");
        } else {
            qWarning().noquote()
                << QStringLiteral("⚠️ Erro ao inicializar verificações em background: ") +
                       background.error();
        }
        if (!self) co_return;
        co_await _checkIfShouldPerformStockCheck();
        if (!self) co_return;
    } else {
        qDebug().noquote() << QStringLiteral(
            "⚠️ Serviço de notificações não foi inicializado");
        if (_notificationsEnabled) {
            _notificationsEnabled = false;
            co_await _saveSettings();
            qDebug().noquote() << QStringLiteral(
                "🔄 Notificações desabilitadas devido à falha na inicialização");
        }
    }
}

// attemptNow runs the reads at once and catches their throw; nothing is awaited, so the options
// are set before init goes on.
QCoro::Task<> StockNotificationProvider::_loadSettings() {
    const Outcome<void> loaded = attemptNow([this] {
        const PreferenceStore& store = PreferenceStore::instance();
        // Read in a fixed order; a value of another kind ends the reading
        // there and the options not reached keep what they held.
        _notificationsEnabled =
            store.getBool(key(PreferenceKeys::stockNotificationsEnabled))
                .value_or(PreferenceKeys::flagDefault(PreferenceKeys::stockNotificationsEnabled));
        // Numbers pass through unclamped, so a stored value outside the setters' ranges stays as
        // it is.
        _checkIntervalHours = int(
            store.getInt(key(PreferenceKeys::stockCheckIntervalHours))
                .value_or(PreferenceKeys::numberDefault(PreferenceKeys::stockCheckIntervalHours)));
        _groupNotifications =
            store.getBool(key(PreferenceKeys::groupStockNotifications))
                .value_or(PreferenceKeys::flagDefault(PreferenceKeys::groupStockNotifications));
        _onlyWorkingHours =
            store.getBool(key(PreferenceKeys::onlyWorkingHours))
                .value_or(PreferenceKeys::flagDefault(PreferenceKeys::onlyWorkingHours));
        _workStartHour =
            int(store.getInt(key(PreferenceKeys::workStartHour))
                    .value_or(PreferenceKeys::numberDefault(PreferenceKeys::workStartHour)));
        _workEndHour =
            int(store.getInt(key(PreferenceKeys::workEndHour))
                    .value_or(PreferenceKeys::numberDefault(PreferenceKeys::workEndHour)));
        _expiryNotificationsEnabled =
            store.getBool(key(PreferenceKeys::expiryNotificationsEnabled))
                .value_or(PreferenceKeys::flagDefault(PreferenceKeys::expiryNotificationsEnabled));
        _expiryDaysAhead =
            int(store.getInt(key(PreferenceKeys::expiryDaysAhead))
                    .value_or(PreferenceKeys::numberDefault(PreferenceKeys::expiryDaysAhead)));
        _includeExpiredProducts =
            store.getBool(key(PreferenceKeys::includeExpiredProducts))
                .value_or(PreferenceKeys::flagDefault(PreferenceKeys::includeExpiredProducts));
        // A missing key leaves _lastStockCheck empty, which makes the start-up check run at once.
        if (const std::optional<QString> last =
                store.getString(key(PreferenceKeys::lastStockCheck)))
            _lastStockCheck = readStoredTime(*last);
        qDebug().noquote() << QStringLiteral("📋 Configurações carregadas: notificações=") +
                                  stateText(_notificationsEnabled);
    });
    if (!loaded.ok())
        qWarning().noquote() << QStringLiteral("❌ Erro ao carregar configurações: ") +
                                    loaded.error();
    co_return;
}

QCoro::Task<> StockNotificationProvider::_saveSettings() {
    const Outcome<void> saved = attemptNow([this] {
        PreferenceStore& store = PreferenceStore::instance();
        // The Batch lives until the lambda ends, so every write below falls within it.
        PreferenceStore::Batch batch(store);
        store.setBool(key(PreferenceKeys::stockNotificationsEnabled), _notificationsEnabled);
        store.setInt(key(PreferenceKeys::stockCheckIntervalHours), _checkIntervalHours);
        store.setBool(key(PreferenceKeys::groupStockNotifications), _groupNotifications);
        store.setBool(key(PreferenceKeys::onlyWorkingHours), _onlyWorkingHours);
        store.setInt(key(PreferenceKeys::workStartHour), _workStartHour);
        store.setInt(key(PreferenceKeys::workEndHour), _workEndHour);
        store.setBool(key(PreferenceKeys::expiryNotificationsEnabled), _expiryNotificationsEnabled);
        store.setInt(key(PreferenceKeys::expiryDaysAhead), _expiryDaysAhead);
        store.setBool(key(PreferenceKeys::includeExpiredProducts), _includeExpiredProducts);
        // Times not yet recorded are not written.
        if (_lastStockCheck)
            store.setString(key(PreferenceKeys::lastStockCheck), storedTime(*_lastStockCheck));
        if (_lastExpiryCheck)
            store.setString(key(PreferenceKeys::lastExpiryCheck), storedTime(*_lastExpiryCheck));
    });
    if (!saved.ok())
        qWarning().noquote() << QStringLiteral("❌ Erro ao salvar configurações: ") + saved.error();
    co_return;
}

QCoro::Task<> StockNotificationProvider::_checkIfShouldPerformStockCheck() {
    if (!_notificationsEnabled) co_return;
    // No recorded check means one is due at once.
    if (!_lastStockCheck) {
        co_await checkStockAndNotify();
        co_return;
    }
    // Whole hours, cut toward zero; a last check in the future gives a
    // negative count and no check.
    const qint64 hours = _lastStockCheck->secsTo(now()) / 3600;
    if (hours < _checkIntervalHours) co_return;
    co_await checkStockAndNotify();
}

bool StockNotificationProvider::_isWorkingHours() const {
    // Saturday and Sunday never count. On a weekday the start hour is included and the end hour
    // excluded, so 8 to 18 lets 17:59 run but not 18:00.
    const QDateTime local = now().toLocalTime();
    const int weekday = local.date().dayOfWeek();
    if (weekday == Qt::Saturday || weekday == Qt::Sunday) return false;
    const int hour = local.time().hour();
    return hour >= _workStartHour && hour < _workEndHour;
}

QCoro::Task<> StockNotificationProvider::pauseBetweenAlerts() {
    // The wait comes from m_alertSpacing, which setAlertSpacing changes.
    co_await QCoro::sleepFor(m_alertSpacing);
}

QCoro::Task<> StockNotificationProvider::checkStockAndNotify() {
    // _isChecking keeps checks from overlapping: a call while one runs returns at once, as does a
    // call with the alerts off.
    if (_isChecking || !_notificationsEnabled) co_return;
    if (_onlyWorkingHours && !_isWorkingHours()) {
        qDebug().noquote() << QStringLiteral("⏰ Fora do horário comercial, pulando verificação");
        co_return;
    }
    QPointer<StockNotificationProvider> self(this);
    qDebug().noquote() << QStringLiteral("🔍 Iniciando verificação de estoque baixo...");
    _isChecking = true;
    notifyListeners();
    // attempt catches a throw from the fetch or the alerts, so _isChecking is reset below unless
    // the provider is gone.
    const Outcome<bool> checked = co_await attempt(_checkLowStock());
    if (!checked.ok())
        qWarning().noquote() << QStringLiteral("❌ Erro ao verificar estoque: ") + checked.error();
    if (!self) co_return;
    _isChecking = false;
    notifyListeners();
    // The expiry check follows only after _isChecking is cleared, since it would return at once
    // otherwise. It runs only when the low-stock check succeeded and returned true.
    if (checked.ok() && checked.value() && _expiryNotificationsEnabled)
        co_await checkExpiryAndNotify();
}

// Fetches the low-stock list, keeps it and sends its alerts; false when the
// system's notifications are off, and the expiry check does not follow.
QCoro::Task<bool> StockNotificationProvider::_checkLowStock() {
    QPointer<StockNotificationProvider> self(this);
    QList<Product> products = co_await ApiService::getLowStockProducts();
    if (!self) co_return false;
    _lowStockProducts = std::move(products);
    // The time is stored and saved before any alert, so a failure while sending still leaves the
    // check recorded.
    _lastStockCheck = now();
    co_await _saveSettings();
    qDebug().noquote() << QStringLiteral("📊 Encontrados %1 produtos com estoque baixo")
                              .arg(_lowStockProducts.size());
    if (!_lowStockProducts.isEmpty()) {
        const bool allowed = co_await NotificationService::areNotificationsEnabled();
        if (!self) co_return false;
        if (!allowed) {
            qDebug().noquote() << QStringLiteral(
                "⚠️ Notificações estão desabilitadas no sistema");
            co_return false;
        }
        // A copy is passed because _sendAlerts awaits between alerts, and the member list may
        // change meanwhile.
        const QList<Product> found = _lowStockProducts;
        const bool stillHere = co_await _sendAlerts(found, Alert::LowStock);
        // false here means the provider was destroyed during the alerts.
        if (!stillHere) co_return false;
    }
    co_return true;
}

QCoro::Task<> StockNotificationProvider::checkExpiryAndNotify() {
    // This also needs _expiryNotificationsEnabled, so forceExpiryCheck does nothing while expiry
    // alerts are off.
    if (_isChecking || !_notificationsEnabled || !_expiryNotificationsEnabled) co_return;
    if (_onlyWorkingHours && !_isWorkingHours()) {
        qDebug().noquote() << QStringLiteral(
            "⏰ Fora do horário comercial, pulando verificação de validade");
        co_return;
    }
    QPointer<StockNotificationProvider> self(this);
    qDebug().noquote() << QStringLiteral(
        "🔍 Iniciando verificação de produtos próximos do vencimento...");
    _isChecking = true;
    notifyListeners();
    const Outcome<void> checked = co_await attempt(_checkExpiring());
    if (!checked.ok())
        qWarning().noquote() << QStringLiteral(
                                    "❌ Erro ao verificar produtos próximos do vencimento: ") +
                                    checked.error();
    if (!self) co_return;
    _isChecking = false;
    notifyListeners();
}

// Fetches the products near their expiry, keeps them with the summary and
// sends their alerts.
QCoro::Task<> StockNotificationProvider::_checkExpiring() {
    QPointer<StockNotificationProvider> self(this);
    ApiService::ExpiringProducts result =
        co_await ApiService::getExpiringProducts(_expiryDaysAhead, _includeExpiredProducts);
    if (!self) co_return;
    _expiringProducts = std::move(result.products);
    // The counts are kept as the backend names them; only a reply
    // without a summary object stands for all five at zero.
    QMap<QString, int> summary;
    // Example: a summary of {"expired": 2, "warning": "3"} gives expired 2 and warning 3 and no
    // other keys. A null or array summary gives total, expired, critical, warning and normal, all
    // at 0.
    if (result.summary.isObject()) {
        for (const OrderedJsonMember& member : result.summary.members())
            summary.insert(member.first, summaryCount(member.second));
    } else {
        for (const QString& name : kSummaryKeys) summary.insert(name, 0);
    }
    _expirySummary = std::move(summary);
    // Recorded only after a successful fetch; a failed fetch leaves the earlier time.
    _lastExpiryCheck = now();
    co_await _saveSettings();
    qDebug().noquote() << QStringLiteral("📊 Encontrados %1 produtos próximos do vencimento")
                              .arg(_expiringProducts.size());
    if (!_expiringProducts.isEmpty()) {
        const bool allowed = co_await NotificationService::areNotificationsEnabled();
        if (!self) co_return;
        // Unlike the low-stock path, a refusal here only logs, and the check still counts as done.
        if (!allowed) {
            qDebug().noquote() << QStringLiteral(
                "⚠️ Notificações estão desabilitadas no sistema");
        } else {
            const QList<Product> found = _expiringProducts;
            co_await _sendAlerts(found, Alert::Expiry);
        }
    }
}

// found is held by value, so it stays alive over the awaits. kind picks only the single-alert
// call; a grouped alert is the same for both kinds. Example: with 8 products and grouping off,
// products 0 to 4 each get an alert followed by a pause, and 5 to 7 get none.
QCoro::Task<bool> StockNotificationProvider::_sendAlerts(QList<Product> found, Alert kind) {
    QPointer<StockNotificationProvider> self(this);
    if (_groupNotifications) {
        co_await NotificationService::showGroupedNotification(found);
        // Gives false when the provider was destroyed while the grouped alert was shown.
        co_return bool(self);
    }
    for (qsizetype i = 0; i < found.size() && i < kMaxSingleAlerts; ++i) {
        if (kind == Alert::LowStock)
            co_await NotificationService::showLowStockNotification(found[i]);
        else
            co_await NotificationService::showExpiryNotification(found[i]);
        co_await pauseBetweenAlerts();
        if (!self) co_return false;
    }
    co_return true;
}

QCoro::Task<> StockNotificationProvider::forceStockCheck() {
    qDebug().noquote() << QStringLiteral("🔄 Verificação manual de estoque solicitada");
    co_await checkStockAndNotify();
}

QCoro::Task<> StockNotificationProvider::forceExpiryCheck() {
    qDebug().noquote() << QStringLiteral("🔄 Verificação manual de validade solicitada");
    co_await checkExpiryAndNotify();
}

QCoro::Task<> StockNotificationProvider::forceCompleteCheck() {
    QPointer<StockNotificationProvider> self(this);
    qDebug().noquote() << QStringLiteral("🔄 Verificação completa solicitada");
    co_await checkStockAndNotify();
    if (!self) co_return;
    co_await checkExpiryAndNotify();
}

QCoro::Task<> StockNotificationProvider::setNotificationsEnabled(bool enabled) {
    // Returns at once when nothing changes, so a repeat call does not start or cancel the services
    // again.
    if (enabled == _notificationsEnabled) co_return;
    QPointer<StockNotificationProvider> self(this);
    // Set before the awaits so that checkStockAndNotify below sees the alerts on.
    _notificationsEnabled = enabled;
    if (enabled) {
        co_await NotificationService::initialize();
        co_await StockCheckService::initialize();
        co_await StockCheckService::schedulePeriodicChecks();
        if (!self) co_return;
        co_await checkStockAndNotify();
    } else {
        co_await NotificationService::cancelAllNotifications();
        co_await StockCheckService::cancelPeriodicChecks();
    }
    if (!self) co_return;
    co_await _saveSettings();
    notifyListeners();
    qDebug().noquote() << QStringLiteral("🔔 Notificações ") + stateText(enabled);
}

QCoro::Task<> StockNotificationProvider::setCheckInterval(int hours) {
    // Example: 0 becomes 1 and 30 becomes 24. Periodic checks are rescheduled only while the
    // alerts are on, after the new interval is saved.
    _checkIntervalHours = std::clamp(hours, 1, 24);
    co_await _saveSettings();
    if (_notificationsEnabled) co_await StockCheckService::schedulePeriodicChecks();
    notifyListeners();
    qDebug().noquote()
        << QStringLiteral("⏰ Intervalo de verificação alterado para %1h").arg(_checkIntervalHours);
}

QCoro::Task<> StockNotificationProvider::setGroupNotifications(bool grouped) {
    _groupNotifications = grouped;
    co_await _saveSettings();
    notifyListeners();
    qDebug().noquote() << QStringLiteral("📱 Notificações ") + (grouped
                                                                   ? QStringLiteral("agrupadas")
                                                                   : QStringLiteral("individuais"));
}

QCoro::Task<> StockNotificationProvider::setOnlyWorkingHours(bool only) {
    _onlyWorkingHours = only;
    co_await _saveSettings();
    notifyListeners();
    qDebug().noquote() << QStringLiteral("🕐 Notificações ") +
                              (only ? QStringLiteral("apenas em horário comercial")
                                    : QStringLiteral("a qualquer hora"));
}

QCoro::Task<> StockNotificationProvider::setWorkingHours(int startHour, int endHour) {
    // Example: 22 to 20 gives 22 to 23, and 23 to 30 gives 23 to 24. The start stays at most 23
    // and the end at least one hour after it.
    _workStartHour = std::clamp(startHour, 0, 23);
    _workEndHour = std::clamp(endHour, 1, 24);
    if (_workEndHour <= _workStartHour) _workEndHour = _workStartHour + 1;
    co_await _saveSettings();
    notifyListeners();
    qDebug().noquote()
        << QStringLiteral("🕐 Horário comercial: %1h às %2h").arg(_workStartHour).arg(_workEndHour);
}

QCoro::Task<> StockNotificationProvider::setExpiryNotificationsEnabled(bool enabled) {
    _expiryNotificationsEnabled = enabled;
    co_await _saveSettings();
    notifyListeners();
    qDebug().noquote() << QStringLiteral("🗓️ Notificações de validade ") +
                              stateText(enabled);
}

QCoro::Task<> StockNotificationProvider::setExpiryDaysAhead(int days) {
    // Example: 0 becomes 1 and 400 becomes 365.
    _expiryDaysAhead = std::clamp(days, 1, 365);
    co_await _saveSettings();
    notifyListeners();
    qDebug().noquote() << QStringLiteral("🗓️ Notificar produtos que vencem em até %1 dias")
                              .arg(_expiryDaysAhead);
}

QCoro::Task<> StockNotificationProvider::setIncludeExpiredProducts(bool include) {
    _includeExpiredProducts = include;
    co_await _saveSettings();
    notifyListeners();
    qDebug().noquote() << QStringLiteral("🗓️ ") +
                              (include ? QStringLiteral("Incluindo")
                                       : QStringLiteral("Excluindo")) +
                              QStringLiteral(" produtos já vencidos");
}

// Example: a last check at 08:00 with a 6-hour interval gives 14:00. There is no value before any
// check is recorded.
std::optional<QDateTime> StockNotificationProvider::nextScheduledCheck() const {
    if (!_lastStockCheck) return std::nullopt;
    return _lastStockCheck->addSecs(qint64(_checkIntervalHours) * 3600);
}
