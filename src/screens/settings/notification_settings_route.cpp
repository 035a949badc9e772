/*
 * Returns a new, parentless notification settings page for its route.
 */
#include "screens/route_pages.h"
#include "screens/settings/notification_settings_screen.h"

QWidget* buildNotificationSettingsRoute() {
    return new NotificationSettingsScreen();
}
