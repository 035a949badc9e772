#pragma once

// The stock section's side panels, one opener per form.
#include "screens/categories/category_add_sidebar.h"
#include "screens/categories/category_edit_sidebar.h"
#include "screens/grids/grid_add_sidebar.h"
#include "screens/grids/grid_edit_sidebar.h"
#include "screens/products/product_add_sidebar.h"
#include "screens/products/product_edit_sidebar.h"
