/*
 * Opens the stock section's side panels, each as a coroutine task that resolves to the optional
 * bool the panel closes with. The two product openers show a placeholder page titled with the
 * form's name. The category and grid openers pass a builder to showFormPanel, which creates the
 * real form with a success callback that closes the panel with true. The edit openers copy the
 * category or grid into the builder so the form gets its own value.
 */
#include "screens/products/product_panels.h"

#include <QPointer>
#include <functional>
#include <memory>

#include "models/category.h"
#include "models/product.h"
#include "models/product_grid.h"
#include "screens/categories/category_add_screen.h"
#include "screens/categories/category_edit_screen.h"
#include "screens/common/placeholder_page.h"
#include "screens/grids/grid_add_screen.h"
#include "screens/grids/grid_edit_screen.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/side_panel.h"

// PLACEHOLDERS until the product forms arrive: each panel shows the form's
// title and saves nothing.
namespace {

// Placeholder pages use default panel options. Nothing in them closes the panel with true, so
// callers that reload only on true do nothing after one.
QCoro::Task<std::optional<bool>> showPlaceholderPanel(QWidget* context, QString title) {
    co_return co_await showSidePanel<bool>(new PlaceholderPage(title), SidePanelOptions{},
                                           context);
}

// Opens the form `build` makes; its onSuccess closes the panel with true.
QCoro::Task<std::optional<bool>> showFormPanel(
    QWidget* context, std::function<QWidget*(std::function<void()>)> build) {
    // The callback has to exist before the form it closes, so it captures a shared holder that is
    // filled in just after build returns. QPointer turns null if the form is destroyed, so a late
    // onSuccess then closes nothing.
    auto form = std::make_shared<QPointer<QWidget>>();
    QWidget* content = build([form] {
        if (*form) closeWithTrue(*form);
    });
    *form = content;
    // Only real forms slide in with OutCubic easing.
    SidePanelOptions options;
    options.curve = QEasingCurve::OutCubic;
    co_return co_await showSidePanel<bool>(content, options, context);
}

}  // namespace

QCoro::Task<std::optional<bool>> showProductAddSidebar(QWidget* context) {
    return showPlaceholderPanel(context, QStringLiteral("Novo Produto"));
}

QCoro::Task<std::optional<bool>> showProductEditSidebar(QWidget* context, Product product) {
    // The placeholder panel takes only a title, so the product goes unread.
    Q_UNUSED(product);
    return showPlaceholderPanel(context, QStringLiteral("Editar Produto"));
}

QCoro::Task<std::optional<bool>> showCategoryAddSidebar(QWidget* context) {
    return showFormPanel(context, [](std::function<void()> onSuccess) -> QWidget* {
        return new CategoryAddScreen(std::move(onSuccess));
    });
}

QCoro::Task<std::optional<bool>> showCategoryEditSidebar(QWidget* context, Category category) {
    // Captured by value, so the lambda carries its own copy of the category wherever showFormPanel
    // calls it.
    return showFormPanel(context, [category](std::function<void()> onSuccess) -> QWidget* {
        return new CategoryEditScreen(category, std::move(onSuccess));
    });
}

QCoro::Task<std::optional<bool>> showGridAddSidebar(QWidget* context) {
    return showFormPanel(context, [](std::function<void()> onSuccess) -> QWidget* {
        return new GridAddScreen(std::move(onSuccess));
    });
}

QCoro::Task<std::optional<bool>> showGridEditSidebar(QWidget* context, ProductGrid grid) {
    return showFormPanel(context, [grid](std::function<void()> onSuccess) -> QWidget* {
        return new GridEditScreen(grid, std::move(onSuccess));
    });
}
