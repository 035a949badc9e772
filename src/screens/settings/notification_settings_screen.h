#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QWidget>
#include <optional>

class LoadingButton;
class QAbstractButton;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;
class QVBoxLayout;
class StockNotificationProvider;
class ToggleSwitch;

// The stock-alert settings page ("/notification_settings"): the alert
// options of StockNotificationProvider, the state of its last checks, and
// checks on request. It shows the model as it is and follows every change.
class NotificationSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit NotificationSettingsScreen(QWidget* parent = nullptr);
    ~NotificationSettingsScreen() override;

    bool isToggling() const { return _isToggling; }

    QCoro::Task<> _toggleNotifications(bool enabled);
    QCoro::Task<> _forceStockCheck();
    QCoro::Task<> _forceExpiryCheck();
    QCoro::Task<> _forceCompleteCheck();
    QCoro::Task<> _testNotification();
    QCoro::Task<> _showHelpDialog();

    // How long ago `time` was, seen at `now`: "Agora mesmo", "<m>min atrás",
    // "<h>h atrás" or "<d>d atrás".
    static QString _formatDateTime(const QDateTime& time, const QDateTime& now);
    // The next check in a chip: "Não agendada", "Agora" when overdue, else
    // its time ("hoje 16:00", "amanhã 08:30" or "dd/MM HH:mm").
    static QString formatNextCheck(const std::optional<QDateTime>& next, const QDateTime& now);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class StatusRow;
    class SwitchBox;

    QWidget* buildHeader();
    QWidget* buildMainCard();
    QWidget* buildStockSection();
    QWidget* buildExpirySection();
    QWidget* buildScheduleSection();
    QWidget* buildStatusCard();
    QWidget* buildActions();
    void refresh();
    void fillEndHours(int startHour, int endHour);

    StockNotificationProvider* m_model;
    bool _isToggling = false;

    QToolButton* m_back = nullptr;
    QLabel* m_bell = nullptr;
    SwitchBox* m_master = nullptr;
    QWidget* m_sections = nullptr;
    QLabel* m_intervalText = nullptr;
    QSlider* m_intervalSlider = nullptr;
    QLabel* m_intervalValue = nullptr;
    SwitchBox* m_group = nullptr;
    SwitchBox* m_expiry = nullptr;
    QWidget* m_expiryDetails = nullptr;
    QLabel* m_daysText = nullptr;
    QSlider* m_daysSlider = nullptr;
    QLabel* m_daysValue = nullptr;
    SwitchBox* m_includeExpired = nullptr;
    SwitchBox* m_workingHours = nullptr;
    QWidget* m_hoursBox = nullptr;
    QComboBox* m_startHour = nullptr;
    QComboBox* m_endHour = nullptr;
    StatusRow* m_lastStock = nullptr;
    StatusRow* m_lowCount = nullptr;
    QWidget* m_expiryRows = nullptr;
    StatusRow* m_lastExpiry = nullptr;
    StatusRow* m_expiringCount = nullptr;
    QWidget* m_summaryRows = nullptr;
    StatusRow* m_expired = nullptr;
    StatusRow* m_critical = nullptr;
    StatusRow* m_next = nullptr;
    QWidget* m_busyRow = nullptr;
    LoadingButton* m_checkStock = nullptr;
    LoadingButton* m_checkExpiry = nullptr;
    LoadingButton* m_completeCheck = nullptr;
    QPushButton* m_test = nullptr;
};
