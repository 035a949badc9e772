#include "screens/products/product_panels.h"

#include "models/product.h"
#include "screens/common/placeholder_page.h"
#include "widgets/common/side_panel.h"

// PLACEHOLDERS until the product, category and grid forms arrive: each panel
// shows the form's title and saves nothing.
namespace {

QCoro::Task<std::optional<bool>> showPlaceholderPanel(QWidget* context, QString title) {
    co_return co_await showSidePanel<bool>(new PlaceholderPage(title), SidePanelOptions{},
                                           context);
}

}  // namespace

QCoro::Task<std::optional<bool>> showProductAddSidebar(QWidget* context) {
    return showPlaceholderPanel(context, QStringLiteral("Novo Produto"));
}

QCoro::Task<std::optional<bool>> showProductEditSidebar(QWidget* context, Product product) {
    Q_UNUSED(product);
    return showPlaceholderPanel(context, QStringLiteral("Editar Produto"));
}

QCoro::Task<std::optional<bool>> showCategoryAddSidebar(QWidget* context) {
    return showPlaceholderPanel(context, QStringLiteral("Nova Categoria"));
}

QCoro::Task<std::optional<bool>> showGridAddSidebar(QWidget* context) {
    return showPlaceholderPanel(context, QStringLiteral("Nova Grade"));
}
