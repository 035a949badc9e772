#include "screens/common/placeholder_page.h"
#include "screens/route_pages.h"

QWidget* buildStartPage() { return new PlaceholderPage(QStringLiteral("Quorvel")); }
QWidget* buildHomeRoute() { return new PlaceholderPage(QStringLiteral("Início")); }
