// The stock page's categories and grids tabs: card grids over the app-wide
// category and grid models, each card opening its edit panel.
#include <QDebug>
#include <QPointer>

#include "models/category.h"
#include "models/product_grid.h"
#include "providers/categories_provider.h"
#include "providers/grids_provider.h"
#include "screens/categories/category_rights.h"
#include "screens/common/page_context.h"
#include "screens/products/product_panels.h"
#include "screens/products/products_screen.h"
#include "screens/products/record_cards_tab.h"
#include "utils/outcome.h"
#include "widgets/common/when_shown.h"
#include "widgets/theme/app_theme.h"

namespace {

// The label handed to startDetached with each edit panel and refresh coroutine started from this
// file.
const char* kTag = "[PRODUCTS_SCREEN]";

// Built fresh on each call; the tab and every card take the same look, so the cards match the
// tab's icon and colours.
RecordCardLook categoryLook() {
    return {.cardName = QStringLiteral("categoryCard"),
            .listName = QStringLiteral("categories"),
            .icon = QStringLiteral("category"),
            .accent = AppTheme::primary,
            .tint = AppTheme::primaryContainer,
            .emptyIcon = QStringLiteral("category"),
            .emptyText = QStringLiteral("Nenhuma categoria encontrada")};
}

RecordCardLook gridLook() {
    return {.cardName = QStringLiteral("gridCard"),
            .listName = QStringLiteral("grids"),
            .icon = QStringLiteral("grid_4x4"),
            .accent = AppTheme::accentPurpleStrong,
            .tint = AppTheme::accentPurpleContainer,
            .emptyIcon = QStringLiteral("grid_view"),
            .emptyText = QStringLiteral("Nenhuma grade encontrada")};
}

}  // namespace

QWidget* ProductsScreen::_buildCategoriesList() {
    // The refresh callback belongs to both tabs, and one pull on either refreshes both.
    m_categoriesTab = new RecordCardsTab(categoryLook(), [this] { _pullToRefresh(); });
    connect(m_categories, &ChangeNotifier::changed, this,
            [this] { redrawWhenShown(m_categoriesTab, [this] { _redrawCategoriesList(); }); });
    // Draws once right away, so the tab shows the provider's current state (spinner, empty text or
    // cards) without waiting for a change notice.
    _redrawCategoriesList();
    return m_categoriesTab;
}

QWidget* ProductsScreen::_buildGridsList() {
    m_gridsTab = new RecordCardsTab(gridLook(), [this] { _pullToRefresh(); });
    connect(m_grids, &ChangeNotifier::changed, this,
            [this] { redrawWhenShown(m_gridsTab, [this] { _redrawGridsList(); }); });
    _redrawGridsList();
    return m_gridsTab;
}

void ProductsScreen::_redrawCategoriesList() {
    // Every reload shows the spinner, also over the cards already held.
    if (m_categories->isLoading()) return m_categoriesTab->showLoading();
    // The loading check comes first, so a list that is empty while loading shows the spinner and
    // not the empty text.
    if (m_categories->categories().isEmpty()) return m_categoriesTab->showEmpty();
    // Every redraw builds new card widgets; showCards takes them over and deletes the previous
    // ones.
    QList<QWidget*> cards;
    for (const Category& category : m_categories->categories())
        cards.append(_buildCategoryCard(category));
    m_categoriesTab->showCards(cards);
}

void ProductsScreen::_redrawGridsList() {
    if (m_grids->isLoading()) return m_gridsTab->showLoading();
    if (m_grids->grids().isEmpty()) return m_gridsTab->showEmpty();
    QList<QWidget*> cards;
    for (const ProductGrid& grid : m_grids->grids()) cards.append(_buildGridCard(grid));
    m_gridsTab->showCards(cards);
}

QWidget* ProductsScreen::_buildCategoryCard(const Category& category) {
    // The lambda holds its own copy of the category, so the edit panel opens with the values the
    // card was built from.
    auto* card =
        new RecordCard(categoryLook(), category.name, category.description, category.isActive,
                       [this, category] { startDetached(_editCategory(category), kTag); });
    card->setEditable(category_rights::mayManage());
    return card;
}

QWidget* ProductsScreen::_buildGridCard(const ProductGrid& grid) {
    auto* card = new RecordCard(gridLook(), grid.name, grid.description, grid.isActive,
                                [this, grid] { startDetached(_editGrid(grid), kTag); });
    card->setEditable(category_rights::mayManage());
    return card;
}

// The category is taken by value because the coroutine outlives the card that started it. A
// nullopt (cancelled) and a false both fail the saved != true test and end here without a reload.
QCoro::Task<> ProductsScreen::_editCategory(Category category) {
    QPointer<ProductsScreen> self(this);
    const std::optional<bool> saved = co_await showCategoryEditSidebar(this, category);
    if (saved != true || !isStillShown(self)) co_return;
    co_await m_categories->loadCategories();
    // Checked again because the screen may have been destroyed while loadCategories was awaited.
    if (self) _redrawCategoriesList();
}

QCoro::Task<> ProductsScreen::_editGrid(ProductGrid grid) {
    QPointer<ProductsScreen> self(this);
    const std::optional<bool> saved = co_await showGridEditSidebar(this, grid);
    if (saved != true || !isStillShown(self)) co_return;
    co_await m_grids->loadGrids();
    if (self) _redrawGridsList();
}

void ProductsScreen::_pullToRefresh() {
    // The lambda takes the QPointer by value, so the coroutine frame keeps its own guard across
    // the await.
    auto run = [](QPointer<ProductsScreen> self) -> QCoro::Task<> {
        // Runs before the first suspension, while the screen is sure to exist, so self is not
        // checked here.
        self->m_categoriesTab->setRefreshing(true);
        self->m_gridsTab->setRefreshing(true);
        // attempt turns a failed refresh into an Outcome; the failure is only logged, and the
        // spinners are still cleared below.
        const Outcome<void> refreshed = co_await attempt(self->_refreshData());
        if (!refreshed.ok()) qWarning().noquote() << "❌ [PRODUCTS_SCREEN]" << refreshed.error();
        if (!self) co_return;
        self->m_categoriesTab->setRefreshing(false);
        self->m_gridsTab->setRefreshing(false);
    };
    // Both tabs' flags are set and cleared together, so checking one is enough to drop a second
    // pull while a refresh runs.
    if (m_categoriesTab->isRefreshing()) return;
    startDetached(run(this), kTag);
}
