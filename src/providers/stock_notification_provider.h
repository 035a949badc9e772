#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPointer>
#include <chrono>
#include <functional>
#include <optional>

#include "models/product.h"
#include "providers/change_notifier.h"
#include "services/preference_keys.h"

// The app-wide observable model of the stock alerts: their options, kept in
// the preference store, and the state of the low-stock and expiry checks.
// Checks run only when asked for; nothing runs them on a timer.
class StockNotificationProvider : public ChangeNotifier {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    StockNotificationProvider();

    // Start-up: loads the options, asks the notification services and runs a
    // low-stock check when one is due. No failure reaches the caller; it may
    // run many times in a run.
    QCoro::Task<> init();

    // The low-stock check, followed by the expiry check when expiry alerts are on.
    QCoro::Task<> checkStockAndNotify();
    QCoro::Task<> checkExpiryAndNotify();
    QCoro::Task<> forceStockCheck();
    QCoro::Task<> forceExpiryCheck();
    QCoro::Task<> forceCompleteCheck();

    QCoro::Task<> setNotificationsEnabled(bool enabled);
    QCoro::Task<> setCheckInterval(int hours);
    QCoro::Task<> setGroupNotifications(bool grouped);
    QCoro::Task<> setOnlyWorkingHours(bool only);
    QCoro::Task<> setWorkingHours(int startHour, int endHour);
    QCoro::Task<> setExpiryNotificationsEnabled(bool enabled);
    QCoro::Task<> setExpiryDaysAhead(int days);
    QCoro::Task<> setIncludeExpiredProducts(bool include);

    // When the next low-stock check would be due; informative only.
    std::optional<QDateTime> nextScheduledCheck() const;

    bool notificationsEnabled() const { return _notificationsEnabled; }
    bool isChecking() const { return _isChecking; }
    std::optional<QDateTime> lastStockCheck() const { return _lastStockCheck; }
    const QList<Product>& lowStockProducts() const { return _lowStockProducts; }
    int checkIntervalHours() const { return _checkIntervalHours; }
    bool groupNotifications() const { return _groupNotifications; }
    bool onlyWorkingHours() const { return _onlyWorkingHours; }
    int workStartHour() const { return _workStartHour; }
    int workEndHour() const { return _workEndHour; }
    bool expiryNotificationsEnabled() const { return _expiryNotificationsEnabled; }
    int expiryDaysAhead() const { return _expiryDaysAhead; }
    bool includeExpiredProducts() const { return _includeExpiredProducts; }
    std::optional<QDateTime> lastExpiryCheck() const { return _lastExpiryCheck; }
    const QList<Product>& expiringProducts() const { return _expiringProducts; }
    const QMap<QString, int>& expirySummary() const { return _expirySummary; }

    // How many times init has run to its end.
    int initCount() const { return m_initCount; }

    // Local time now; tests fix it.
    void setClock(Clock clock);
    QDateTime now() const;
    // The pause after each single alert (500 ms).
    void setAlertSpacing(std::chrono::milliseconds spacing) { m_alertSpacing = spacing; }

    // Whether the working-time rule lets a check run now.
    bool _isWorkingHours() const;
    // The due rule of the start-up: runs the low-stock check when the alerts
    // are on and the interval since the last check has passed.
    QCoro::Task<> _checkIfShouldPerformStockCheck();

private:
    QCoro::Task<> _startNotifications();
    QCoro::Task<bool> _checkLowStock();
    QCoro::Task<> _checkExpiring();
    enum class Alert { LowStock, Expiry };
    // One grouped alert, or single ones for the first few products with a
    // pause after each; false when the provider went away meanwhile.
    QCoro::Task<bool> _sendAlerts(QList<Product> found, Alert kind);
    QCoro::Task<> _loadSettings();
    QCoro::Task<> _saveSettings();
    QCoro::Task<> pauseBetweenAlerts();

    // Until the store is read, each option holds its default from PreferenceKeys.
    bool _notificationsEnabled =
        PreferenceKeys::flagDefault(PreferenceKeys::stockNotificationsEnabled);
    bool _isChecking = false;
    std::optional<QDateTime> _lastStockCheck;
    QList<Product> _lowStockProducts;
    int _checkIntervalHours =
        int(PreferenceKeys::numberDefault(PreferenceKeys::stockCheckIntervalHours));
    bool _groupNotifications = PreferenceKeys::flagDefault(PreferenceKeys::groupStockNotifications);
    bool _onlyWorkingHours = PreferenceKeys::flagDefault(PreferenceKeys::onlyWorkingHours);
    int _workStartHour = int(PreferenceKeys::numberDefault(PreferenceKeys::workStartHour));
    int _workEndHour = int(PreferenceKeys::numberDefault(PreferenceKeys::workEndHour));
    bool _expiryNotificationsEnabled =
        PreferenceKeys::flagDefault(PreferenceKeys::expiryNotificationsEnabled);
    int _expiryDaysAhead = int(PreferenceKeys::numberDefault(PreferenceKeys::expiryDaysAhead));
    bool _includeExpiredProducts =
        PreferenceKeys::flagDefault(PreferenceKeys::includeExpiredProducts);
    std::optional<QDateTime> _lastExpiryCheck;
    QList<Product> _expiringProducts;
    QMap<QString, int> _expirySummary;

    int m_initCount = 0;
    Clock m_clock;
    std::chrono::milliseconds m_alertSpacing{500};
};
