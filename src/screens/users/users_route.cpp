#include "screens/common/placeholder_page.h"
#include "screens/route_pages.h"

QWidget* buildUsersRoute() { return new PlaceholderPage(QStringLiteral("Usuários")); }
