#include "screens/categories/category_add_screen.h"
#include "screens/grids/grid_add_screen.h"
#include "screens/products/product_add_screen.h"
#include "screens/route_pages.h"

// Without a callback the forms close their own page with true after a save.
QWidget* buildProductAddRoute() {
    return new ProductAddScreen();
}
QWidget* buildCategoryAddRoute() {
    return new CategoryAddScreen;
}
QWidget* buildGridAddRoute() {
    return new GridAddScreen;
}
