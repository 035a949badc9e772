#include "screens/common/placeholder_page.h"
#include "screens/route_pages.h"

QWidget* buildLoginRoute() { return new PlaceholderPage(QStringLiteral("Entrar")); }
