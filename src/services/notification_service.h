#pragma once

#include <qcoro/qcorotask.h>
#include <QList>

struct Product;

// The desktop alerts of the stock checks. Where the desktop cannot show them
// (see platform/desktop_notifications.h) it says so and shows nothing; it
// never fails towards its callers.
class NotificationService {
public:
    NotificationService() = delete;

    // Whether desktop alerts can be used at all.
    static QCoro::Task<bool> initialize();
    // Whether alerts may be shown now.
    static QCoro::Task<bool> areNotificationsEnabled();
    static QCoro::Task<> showLowStockNotification(Product product);
    static QCoro::Task<> showExpiryNotification(Product product);
    static QCoro::Task<> showGroupedNotification(QList<Product> products);
    static QCoro::Task<> cancelAllNotifications();
};
