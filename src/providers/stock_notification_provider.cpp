#include "providers/stock_notification_provider.h"

QCoro::Task<> StockNotificationProvider::init() {
    // PLACEHOLDER: the alert options, the notification service and the stock
    // and expiry checks arrive with the stock-alert settings. Until then a run
    // only tells the listeners that it has ended.
    ++m_initCount;
    notifyListeners();
    co_return;
}
