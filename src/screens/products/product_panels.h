#pragma once

#include <optional>
#include <qcoro/qcorotask.h>

struct Category;
struct Product;
struct ProductGrid;
class QWidget;

// The stock section's side panels: true when something was saved, false when
// closed with "Fechar", none when dismissed.
QCoro::Task<std::optional<bool>> showProductAddSidebar(QWidget* context);
QCoro::Task<std::optional<bool>> showProductEditSidebar(QWidget* context, Product product);
QCoro::Task<std::optional<bool>> showCategoryAddSidebar(QWidget* context);
QCoro::Task<std::optional<bool>> showCategoryEditSidebar(QWidget* context, Category category);
QCoro::Task<std::optional<bool>> showGridAddSidebar(QWidget* context);
QCoro::Task<std::optional<bool>> showGridEditSidebar(QWidget* context, ProductGrid grid);
