#include "screens/common/placeholder_page.h"
#include "screens/route_pages.h"

QWidget* buildProductAddRoute() { return new PlaceholderPage(QStringLiteral("Novo Produto")); }
QWidget* buildCategoryAddRoute() { return new PlaceholderPage(QStringLiteral("Nova Categoria")); }
QWidget* buildGridAddRoute() { return new PlaceholderPage(QStringLiteral("Nova Grade")); }
