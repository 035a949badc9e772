#include "screens/categories/category_add_screen.h"
#include "screens/common/placeholder_page.h"
#include "screens/grids/grid_add_screen.h"
#include "screens/route_pages.h"

QWidget* buildProductAddRoute() { return new PlaceholderPage(QStringLiteral("Novo Produto")); }
// Without a callback the forms close their own page with true after a save.
QWidget* buildCategoryAddRoute() { return new CategoryAddScreen; }
QWidget* buildGridAddRoute() { return new GridAddScreen; }
