#include "screens/common/placeholder_page.h"
#include "screens/route_pages.h"

QWidget* buildNotificationSettingsRoute() {
    return new PlaceholderPage(QStringLiteral("Notificações de Estoque"));
}
