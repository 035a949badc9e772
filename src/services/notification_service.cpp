/*
 * Answers false from both status calls and shows nothing from any show or cancel call:
 * initialize() logs that it is starting, logs as well when the platform cannot show desktop
 * alerts, and reports false either way. The single-product calls log that the service is not
 * initialized; none of these calls ever fails.
 */
#include "services/notification_service.h"

#include <QDebug>

#include "models/product.h"
#include "platform/desktop_notifications.h"

QCoro::Task<bool> NotificationService::initialize() {
    qDebug().noquote() << QStringLiteral("🔄 Iniciando NotificationService...");
    if (!DesktopNotifications::isSupported()) {
        qDebug().noquote() << QStringLiteral(
            "⚠️ Plataforma não suportada para notificações");
        co_return false;
    }
    co_return false;
}

QCoro::Task<bool> NotificationService::areNotificationsEnabled() {
    co_return false;
}

QCoro::Task<> NotificationService::showLowStockNotification(Product product) {
    Q_UNUSED(product);
    qDebug().noquote() << QStringLiteral("⚠️ NotificationService não está inicializado");
    co_return;
}

QCoro::Task<> NotificationService::showExpiryNotification(Product product) {
    Q_UNUSED(product);
    qDebug().noquote() << QStringLiteral("⚠️ NotificationService não está inicializado");
    co_return;
}

QCoro::Task<> NotificationService::showGroupedNotification(QList<Product> products) {
    Q_UNUSED(products);
    co_return;
}

QCoro::Task<> NotificationService::cancelAllNotifications() {
    co_return;
}
