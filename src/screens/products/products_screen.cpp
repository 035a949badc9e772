#include "screens/products/products_screen.h"

#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include "models/product.h"
#include "models/sale_item.h"
#include "models/sellable_price.h"
#include "platform/ui/window_shell.h"
#include "providers/categories_provider.h"
#include "providers/grids_provider.h"
#include "providers/product_list_model.h"
#include "providers/products_provider.h"
#include "providers/provider_registry.h"
#include "providers/sales_provider.h"
#include "providers/stock_movements_provider.h"
#include "screens/common/page_context.h"
#include "screens/common/page_key.h"
#include "screens/products/export_options_sheet.h"
#include "screens/products/product_catalog_view.h"
#include "screens/products/product_details_sheet.h"
#include "screens/products/product_filter_column.h"
#include "screens/products/product_panels.h"
#include "screens/products/stock_movements_screen.h"
#include "services/excel_export_service.h"
#include "services/reply_worker.h"
#include "utils/app_exception.h"
#include "utils/failure_detail.h"
#include "utils/outcome.h"
#include "utils/text_utils.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/icon_arrow_combo_box.h"
#include "widgets/common/icon_tile.h"
#include "widgets/common/kept_rows_notice.h"
#include "widgets/common/labels.h"
#include "widgets/common/list_state_page.h"
#include "widgets/common/loading_widget.h"
#include "widgets/common/search_field.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/tint.h"
#include "widgets/common/when_shown.h"
#include "widgets/theme/app_theme.h"

namespace {

// Tag passed with every detached task started here and printed in the debug lines.
const char* kTag = "[PRODUCTS_SCREEN]";

// Builds only the content of the out-of-stock snack bar. The caller supplies the dark background,
// which is why every text and icon here is white.
QWidget* outOfStockMessage(const QString& name) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("outOfStockMessage"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new IconTile(QStringLiteral("warning"), Qt::white, 24, tintColour(Qt::white, 51),
                                40, 8, box));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(plainLabel(QStringLiteral("Produto Sem Estoque!"),
                                QStringLiteral("color: white; font-weight: 700; font-size: 15px;"),
                                box));
    QLabel* body = plainLabel(QStringLiteral("O produto \"") + name +
                                  QStringLiteral("\" não possui estoque disponível para venda."),
                              Variant::OnDarkText, box);
    body->setObjectName(QStringLiteral("outOfStockText"));
    body->setWordWrap(true);
    texts->addWidget(body);
    row->addLayout(texts, 1);
    return box;
}

}  // namespace

ProductsScreen::ProductsScreen(std::function<void()> onTabChanged, QWidget* parent)
    : QWidget(parent),
      m_onTabChanged(std::move(onTabChanged)),
      m_products(provider<ProductsProvider>()),
      m_categories(provider<CategoriesProvider>()),
      m_grids(provider<GridsProvider>()),
      m_model(m_products->model()),
      m_tabBar(new QTabBar(this)),
      m_tabs(new QStackedWidget(this)),
      _searchDebounce(new QTimer(this)) {
    setObjectName(QStringLiteral("productsScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_tabBar->setObjectName(QStringLiteral("stockTabs"));
    m_tabBar->setExpanding(true);
    m_tabBar->setDrawBase(false);
    // The tab order here, the stack order built below and the StockTab values must agree, because
    // _buildTab and _onTabIndexChanged use a tab index and a stack index as the same number.
    for (const char* label : {"Estoque", "Categorias", "Grades", "Movimentações"})
        m_tabBar->addTab(QString::fromUtf8(label));
    m_tabBar->setStyleSheet(
        QStringLiteral("QTabBar { background: white; }"
                       "QTabBar::tab { color: " QSS_TEXT_MUTED
                       "; background: white; padding: 12px 16px; border: none;"
                       " border-bottom: 3px solid transparent; font-size: 14px; font-weight: 600; }"
                       "QTabBar::tab:selected { color: " QSS_PRIMARY
                       "; border-bottom: 3px solid " QSS_PRIMARY "; }"
                       "QTabBar::tab:focus { text-decoration: underline; }"));
    layout->addWidget(m_tabBar);
    layout->addWidget(_buildExportProgress());
    layout->addWidget(m_tabs, 1);

    // The stock tab takes index 0 and is the only one built eagerly.
    m_tabs->addWidget(_buildProductsTab());
    // The other tabs are built behind it, one per turn after this page (the
    // main window builds it while signing in), or at once when chosen first.
    for (const StockTab later : {StockTab::Categories, StockTab::Grids, StockTab::Movements}) {
        // A blank widget holds each later tab's index so the stack indices match the tab bar from
        // the start.
        m_tabs->addWidget(new QWidget);
        // Whichever comes first, this turn or the user picking the tab, builds the tab. The
        // m_tabBuilt flag makes the second call a no-op.
        window_shell::nextTurn(this, [this, later] { _buildTab(later); });
    }
    // Connected only after the tabs exist. Adding the first tab makes it current, and that must
    // not run the handler while the screen is still being built.
    connect(m_tabBar, &QTabBar::currentChanged, this, &ProductsScreen::_onTabIndexChanged);

    _searchDebounce->setSingleShot(true);
    // The default wait of 500 ms can be changed through setSearchDelay.
    _searchDebounce->setInterval(500);
    connect(_searchDebounce, &QTimer::timeout, this, [this] {
        // The text is read when the timer fires, not when it was typed, so only the last text of a
        // burst reaches the server. For example, typing "caf" and then "cafe" within the interval
        // sends one search for "cafe". Empty text reloads the whole list instead of searching.
        const QString text = m_pendingSearch;
        if (!text.isEmpty())
            startDetached(m_products->searchProductsFromApi(text), kTag);
        else
            startDetached(m_products->loadAllProducts(), kTag);
    });

    // Any provider change, such as a page loaded, an error or a loading flag flip, redraws the
    // tab. So does the model finishing a catalog it was preparing.
    connect(m_products, &ChangeNotifier::changed, this, &ProductsScreen::_redrawProductsTab);
    connect(m_model, &ProductListModel::catalogReady, this, &ProductsScreen::_redrawProductsTab);
    // Registered under the page key for its whole life; the destructor detaches it.
    productsScreenKey().attach(this, this);
    // Drawn once now so the stack already shows a state before any load has run.
    _redrawProductsTab();

    // After the first frame: products, categories and grids.
    QPointer<ProductsScreen> self(this);
    // The first load waits until construction has returned and the event loop runs. The QPointer
    // skips it if the screen is gone by then.
    QTimer::singleShot(0, this, [self] {
        if (self) startDetached(self->_loadData(), kTag);
    });
}

ProductsScreen::~ProductsScreen() {
    // The timer is stopped first so a pending search cannot fire while the screen is being torn
    // down.
    _searchDebounce->stop();
    productsScreenKey().detach(this);
}

QWidget* ProductsScreen::_buildProductsTab() {
    // The stack holds loading, error, empty and content pages. _redrawProductsTab may move the
    // error and empty pages into m_listArea and back again.
    m_productStates = new QStackedWidget;
    m_productStates->setObjectName(QStringLiteral("productsTab"));

    m_loadingState = new LoadingWidget;
    m_loadingState->setObjectName(QStringLiteral("productsLoading"));
    m_productStates->addWidget(m_loadingState);

    const ListStatePage error =
        listStatePage(QStringLiteral("productsError"), QStringLiteral("error_outline"),
                      AppTheme::dangerStrong, QStringLiteral("Tentar Novamente"));
    m_errorState = error.page;
    m_errorText = error.text;
    QPushButton* retry = error.button;
    m_errorText->setObjectName(QStringLiteral("productsErrorText"));
    setVariant(m_errorText, Variant::ErrorText);
    retry->setObjectName(QStringLiteral("retryButton"));
    // Retry reloads products, categories and grids together, through _loadData.
    connect(retry, &QPushButton::clicked, this, [this] { startDetached(_refreshData(), kTag); });
    m_productStates->addWidget(m_errorState);

    const ListStatePage empty =
        listStatePage(QStringLiteral("productsEmpty"), QStringLiteral("inventory_2"),
                      AppTheme::textHint, QStringLiteral("Limpar busca"));
    m_emptyState = empty.page;
    m_emptyText = empty.text;
    m_clearSearch = empty.button;
    m_emptyText->setObjectName(QStringLiteral("productsEmptyText"));
    setVariant(m_emptyText, Variant::EmptyText);
    m_clearSearch->setObjectName(QStringLiteral("clearSearchButton"));
    connect(m_clearSearch, &QPushButton::clicked, this, [this] {
        _searchController->clear();  // textChanged redraws and restarts the delayed search
    });
    m_productStates->addWidget(m_emptyState);

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("productsContent"));
    auto* row = new QHBoxLayout(m_content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_filterColumn = new ProductFilterColumn(m_categories, m_content);
    connect(m_filterColumn, &ProductFilterColumn::categoryChosen, this,
            &ProductsScreen::_setCategory);
    connect(m_filterColumn, &ProductFilterColumn::lowStockToggled, this,
            [this] { _setLowStockOnly(!m_filter.lowStockOnly); });
    connect(m_filterColumn, &ProductFilterColumn::clearAllRequested, this, [this] {
        m_filter.categoryId.reset();
        m_filter.lowStockOnly = false;
        // A search left in place keeps the list narrowed, often to nothing:
        // everything is cleared, and the whole list asked for again.
        if (!_searchController->text().isEmpty())
            _searchController->clear();  // textChanged redraws and restarts the delayed search
        else
            _redrawProductsTab();
    });
    row->addWidget(m_filterColumn);
    auto* main = new QVBoxLayout;
    main->setSpacing(0);
    main->addWidget(_buildToolbar());
    m_view = new ProductCatalogView(m_content);
    m_view->setModel(m_model);
    connect(m_view, &ProductCatalogView::productActivated, this, [this](int row) {
        // The row is checked against the model as it is now. The list may have been refiltered
        // since the view emitted the row.
        if (row >= 0 && row < m_model->rowCount()) _showProductDetails(m_model->productAt(row));
    });
    connect(m_view, &ProductCatalogView::loadMoreRequested, this, [this] {
        // Skipped while a load is running, so repeated requests from the view do not start
        // overlapping page loads.
        if (!m_products->isLoading()) startDetached(m_products->loadProducts(), kTag);
    });
    // While a search or filter narrows the list, its empty and busy states
    // stay inside this area so that the toolbar and the filter column, and
    // the focus and keystrokes of the search field, are never taken away.
    m_listArea = new QStackedWidget(m_content);
    m_listArea->setObjectName(QStringLiteral("productsListArea"));
    m_listArea->addWidget(m_view);
    m_listLoading = new LoadingWidget;
    m_listLoading->setObjectName(QStringLiteral("productsListLoading"));
    m_listArea->addWidget(m_listLoading);
    main->addWidget(m_listArea, 1);
    // The notice sits over the list area and offers a full reload when asked.
    m_kept = new KeptRowsNotice(QStringLiteral("productsKept"), m_listArea);
    connect(m_kept, &KeptRowsNotice::retryRequested, this,
            [this] { startDetached(_refreshData(), kTag); });
    row->addLayout(main, 1);
    m_productStates->addWidget(m_content);
    return m_productStates;
}

QWidget* ProductsScreen::_buildToolbar() {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("productsToolbar"));
    setVariant(bar, Variant::Surface);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);

    _searchController = new SearchField(QStringLiteral("productSearchField"),
                                        QStringLiteral("Buscar produtos..."), bar);
    connect(_searchController, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The filter takes the new text and redraws at once; the server query waits for the
        // debounce in _onSearchChanged.
        m_filter.search = text;
        _redrawProductsTab();
        _onSearchChanged(text);
    });
    row->addWidget(_searchController, 1);

    m_sortChoice = new IconArrowComboBox(32, bar);
    m_sortChoice->setObjectName(QStringLiteral("sortChoice"));
    m_sortChoice->setFixedHeight(40);
    m_sortChoice->setFocusPolicy(Qt::StrongFocus);
    const QIcon sortIcon = AppIcons::icon(QStringLiteral("sort"), AppTheme::textSubtle, 18);
    m_sortChoice->addItem(sortIcon, QStringLiteral("Nome (A-Z)"), QStringLiteral("name_asc"));
    m_sortChoice->addItem(sortIcon, QStringLiteral("Nome (Z-A)"), QStringLiteral("name_desc"));
    m_sortChoice->addItem(sortIcon, QStringLiteral("SKU ↑"), QStringLiteral("sku_asc"));
    m_sortChoice->addItem(sortIcon, QStringLiteral("SKU ↓"), QStringLiteral("sku_desc"));
    connect(m_sortChoice, &QComboBox::activated, this, [this](int index) {
        // Each item carries a key such as "name_asc", which productSortFromKey turns into the
        // sort. activated fires only on a user's choice.
        _setSort(productSortFromKey(m_sortChoice->itemData(index).toString()));
    });
    row->addWidget(m_sortChoice);

    auto* badge = new QWidget(bar);
    badge->setObjectName(QStringLiteral("productCountBox"));
    setVariant(badge, Variant::PlainBox, Tone::Success);
    auto* badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(12, 8, 12, 8);
    badgeRow->setSpacing(6);
    QLabel* badgeIcon = iconLabel(QStringLiteral("inventory_2"), AppTheme::successText, 18, badge);
    badgeIcon->setObjectName(QStringLiteral("productCountIcon"));
    badgeRow->addWidget(badgeIcon);
    m_countBadge = new QLabel(badge);
    m_countBadge->setObjectName(QStringLiteral("productCountBadge"));
    m_countBadge->setTextFormat(Qt::PlainText);
    setVariant(m_countBadge, Variant::NoteText, Tone::Success);
    QFont countFont = m_countBadge->font();
    countFont.setWeight(QFont::DemiBold);
    m_countBadge->setFont(countFont);
    badgeRow->addWidget(m_countBadge);
    row->addWidget(badge);

    auto* toggle = new QWidget(bar);
    toggle->setObjectName(QStringLiteral("viewSwitch"));
    toggle->setStyleSheet(QStringLiteral("#viewSwitch { border: 1px solid " QSS_BORDER
                                         "; border-radius: 8px; background: white; }"));
    auto* toggleRow = new QHBoxLayout(toggle);
    toggleRow->setContentsMargins(2, 2, 2, 2);
    toggleRow->setSpacing(0);
    // Each button uses its tooltip text as its accessible name too. Its icon and look are set
    // later, by _updateViewButtons.
    auto makeViewButton = [toggle](const QString& name, const QString& tip) {
        auto* button = new QPushButton(toggle);
        button->setObjectName(name);
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        button->setFixedSize(36, 36);
        button->setIconSize(QSize(20, 20));
        button->setCursor(Qt::PointingHandCursor);
        return button;
    };
    m_gridButton = makeViewButton(QStringLiteral("gridViewButton"), QStringLiteral("Grade"));
    m_listButton = makeViewButton(QStringLiteral("listViewButton"), QStringLiteral("Lista"));
    connect(m_gridButton, &QPushButton::clicked, this, [this] { _setViewMode(ViewMode::Grid); });
    connect(m_listButton, &QPushButton::clicked, this, [this] { _setViewMode(ViewMode::List); });
    toggleRow->addWidget(m_gridButton);
    auto* divider = new QFrame(toggle);
    divider->setFixedSize(1, 24);
    setVariant(divider, Variant::BorderLine);
    toggleRow->addWidget(divider);
    toggleRow->addWidget(m_listButton);
    row->addWidget(toggle);
    // Gives both buttons their icons and styles for the starting m_viewMode.
    _updateViewButtons();
    return bar;
}

void ProductsScreen::_updateViewButtons() {
    // The selected button gets the primary background and a white icon. The other stays
    // transparent with a muted icon, and each gets its own focus border.
    auto style = [](QPushButton* button, const QString& icon, bool selected) {
        button->setIcon(AppIcons::icon(icon, selected ? Qt::white : AppTheme::textMuted, 20));
        button->setChecked(selected);
        button->setStyleSheet(
            selected
                ? QStringLiteral("QPushButton { background: " QSS_PRIMARY
                                 "; border: none; border-radius: 6px; }"
                                 "QPushButton:focus { border: 2px solid " QSS_ON_PRIMARY_CONTAINER
                                 "; }")
                : QStringLiteral(
                      "QPushButton { background: transparent; border: none; border-radius: 6px; }"
                      "QPushButton:focus { border: 2px solid " QSS_PRIMARY "; }"));
    };
    m_gridButton->setCheckable(true);
    m_listButton->setCheckable(true);
    style(m_gridButton, QStringLiteral("grid_view"), m_viewMode == ViewMode::Grid);
    style(m_listButton, QStringLiteral("view_list"), m_viewMode == ViewMode::List);
}

int ProductsScreen::currentTabIndex() const {
    return m_tabBar->currentIndex();
}

void ProductsScreen::setSearchDelay(int ms) {
    _searchDebounce->setInterval(ms);
}
int ProductsScreen::searchDelay() const {
    return _searchDebounce->interval();
}
QString ProductsScreen::searchText() const {
    return _searchController->text();
}

// Runs once per tab; the stock tab is skipped because the constructor already built it.
// replaceStandIn swaps the blank widget at the same index for the built one.
void ProductsScreen::_buildTab(StockTab tab) {
    const int at = int(tab);
    if (tab == StockTab::Products || m_tabBuilt[at]) return;
    m_tabBuilt[at] = true;
    replaceStandIn(m_tabs, at,
                   tab == StockTab::Categories ? _buildCategoriesList()
                   : tab == StockTab::Grids    ? _buildGridsList()
                                               : new StockMovementsScreen);
}

void ProductsScreen::_onTabIndexChanged(int index) {
    // A tab change on a screen that is no longer shown is ignored.
    if (!isStillShown(this)) return;
    _buildTab(StockTab(index));
    m_tabs->setCurrentIndex(index);
    // The owner is told of every tab change.
    if (m_onTabChanged) m_onTabChanged();
    // Every time a tab other than stock is chosen, its data is reloaded.
    switch (index) {
        case int(StockTab::Categories):
            startDetached(m_categories->loadCategories(), kTag);
            break;
        case int(StockTab::Grids):
            startDetached(m_grids->loadGrids(), kTag);
            break;
        case int(StockTab::Movements):
            startDetached(provider<StockMovementsProvider>()->loadMovements(true), kTag);
            break;
        default:
            break;
    }
}

// All three tasks are created before any is awaited. Since QCoro tasks start running at once, the
// three loads overlap, and the wait lasts as long as the slowest. They are then awaited in a fixed
// order.
QCoro::Task<> ProductsScreen::_loadData() {
    QCoro::Task<> products = m_products->loadAllProducts();
    QCoro::Task<> categories = m_categories->loadCategories();
    QCoro::Task<> grids = m_grids->loadGrids();
    co_await std::move(products);
    co_await std::move(categories);
    co_await std::move(grids);
}

QCoro::Task<> ProductsScreen::_refreshData() {
    co_await _loadData();
}

void ProductsScreen::_onSearchChanged(const QString& text) {
    // Each keystroke restarts the countdown, so the search fires one full interval after the last
    // change.
    _searchDebounce->stop();
    m_pendingSearch = text;
    _searchDebounce->start();
}

void ProductsScreen::_setCategory(std::optional<qint64> categoryId) {
    // Each filter setter only stores its value; _redrawProductsTab hands the whole filter to the
    // model.
    m_filter.categoryId = categoryId;
    _redrawProductsTab();
}

void ProductsScreen::_setLowStockOnly(bool on) {
    m_filter.lowStockOnly = on;
    _redrawProductsTab();
}

void ProductsScreen::_setSort(ProductSort sort) {
    m_filter.sort = sort;
    _redrawProductsTab();
}

// A view mode change leaves the filter alone, so the view is switched without a redraw.
void ProductsScreen::_setViewMode(ViewMode mode) {
    m_viewMode = mode;
    m_view->setMode(mode == ViewMode::Grid ? ProductCatalogView::Mode::Grid
                                           : ProductCatalogView::Mode::List);
    _updateViewButtons();
}

void ProductsScreen::_redrawProductsTab() {
    // The model is filtered first, so rowCount below already counts the rows this filter shows.
    m_model->setFilter(m_filter);

    const bool nothingLoaded = m_products->products().isEmpty();
    const int shown = m_model->rowCount();
    const QString search = _searchController->text();
    qDebug().noquote() << "📦" << kTag << "Produtos carregados:" << m_products->products().size();
    qDebug().noquote() << "📦" << kTag << "Produtos exibidos:" << shown;
    qDebug().noquote() << "🔍" << kTag << "Busca:" << search;

    // Narrowed means a search, a category or the low-stock switch limits the list.
    const bool narrowed = !search.isEmpty() || m_filter.categoryId || m_filter.lowStockOnly;
    // Busy has two cases: the first load is running and nothing has arrived yet, or products exist
    // but the model is still preparing and holds no rows yet. Otherwise a load in progress keeps
    // the current list on screen.
    const bool busy = (m_products->isLoading() && nothingLoaded) ||
                      (m_model->isPreparing() && m_model->loadedCount() == 0 && !nothingLoaded);
    // The states are checked in order: busy, then error, then empty, then content. An error counts
    // only while nothing is loaded; with products already in hand the list stays, and the
    // kept-rows notice below reports it.
    QWidget* state = m_content;
    if (busy) {
        state = m_loadingState;
    } else if (m_products->error() && nothingLoaded) {
        m_errorText->setText(*m_products->error());
        state = m_errorState;
    } else if (shown == 0) {
        // "Limpar busca" appears only when a search caused the empty list. An empty result from a
        // category or the low-stock switch is cleared from the filter column instead.
        if (search.isEmpty()) {
            m_emptyText->setText(QStringLiteral("Nenhum produto encontrado"));
            m_clearSearch->hide();
        } else {
            m_emptyText->setText(QStringLiteral("Nenhum produto encontrado para \"") + search +
                                 QStringLiteral("\""));
            m_clearSearch->show();
        }
        state = m_emptyState;
    }
    // Narrowed, the error and empty states move into the list area (the
    // busy state has its own there); otherwise they take the whole tab.
    QStackedWidget* home = narrowed ? m_listArea : m_productStates;
    // Each page is moved only when it sits in the wrong stack: removed from its current stack,
    // then added to the other. For example, typing a search moves both pages into m_listArea, and
    // clearing it moves them back.
    for (QWidget* movable : {m_errorState, m_emptyState}) {
        if (movable->parentWidget() == home) continue;
        // The parent is always one of the two stacks, since the pages start in m_productStates and
        // are only ever moved between the two.
        qobject_cast<QStackedWidget*>(movable->parentWidget())->removeWidget(movable);
        home->addWidget(movable);
    }
    QWidget* listState = m_view;
    // When narrowed, a non-content state is shown inside the list area, with the loading page
    // swapped for m_listLoading, while the tab itself stays on content.
    if (narrowed && state != m_content) {
        listState = state == m_loadingState ? m_listLoading : state;
        state = m_content;
    }
    m_listArea->setCurrentWidget(listState);
    m_productStates->setCurrentWidget(state);
    // The notice is cleared while nothing is loaded, since the error state already covers that
    // case.
    m_kept->showKeptSince(nothingLoaded ? std::nullopt : m_products->keptSince());

    m_filterColumn->setState(m_filter.categoryId, m_filter.lowStockOnly);
    m_countBadge->setText(
        TextUtils::countText(shown, QStringLiteral("produto"), QStringLiteral("produtos")));
    // Load more is offered only while the provider has more pages and no search is active. Its
    // busy look follows the provider's loading flag.
    m_view->setLoadMoreVisible(m_products->hasMore() && search.isEmpty());
    m_view->setLoadMoreBusy(m_products->isLoading());
}

void ProductsScreen::_showProductDetails(const Product& product) {
    // The coroutine lambda captures nothing and takes the screen and the product as parameters.
    // Parameters are copied into the coroutine frame, while lambda captures would not outlive this
    // call.
    auto run = [](QPointer<ProductsScreen> self, Product product) -> QCoro::Task<> {
        BottomSheetOptions options;
        options.initialHeightFraction = 0.8;
        options.minHeightFraction = 0.5;
        options.maxHeightFraction = 1.0;
        options.showDragHandle = true;
        const std::optional<QString> choice =
            co_await showModalBottomSheet<QString>(new ProductDetailsSheet(product), options, self);
        // Nothing happens if the screen is gone or hidden, or if the sheet closed without a
        // choice.
        if (!self || !isStillShown(self) || !choice) co_return;
        if (*choice == ProductDetailsSheet::kAddToCart)
            self->_addToCart(product);
        else if (*choice == ProductDetailsSheet::kEdit)
            co_await self->_editProduct(product);
    };
    startDetached(run(this, product), kTag);
}

void ProductsScreen::_addToCart(const Product& product) {
    // The price is checked before the stock, so a product with neither shows only the price error.
    if (!hasSellablePrice(product)) {
        showErrorMessage(this, unsellablePriceMessage(product.name));
        return;
    }
    // Only a positive quantity can be added. Zero or negative stock shows the floating
    // out-of-stock bar.
    if (product.stockQuantity > 0) {
        if (!product.id) return;  // every listed product has one; a line needs it
        provider<SalesProvider>()->addItem(saleItemOf(product));
        showSnackBar(this, product.name + QStringLiteral(" adicionado ao carrinho"),
                     AppTheme::primary);
        return;
    }
    SnackBarOptions options;
    options.backgroundColour = AppTheme::dangerStrong;
    options.floating = true;
    SnackBarMessenger::of(this)->showSnackBar(outOfStockMessage(product.name), options);
}

QCoro::Task<> ProductsScreen::_editProduct(Product product) {
    QPointer<ProductsScreen> self(this);
    const std::optional<bool> saved = co_await showProductEditSidebar(this, product);
    // The data is refreshed only when the panel closes with true, and only if the screen outlived
    // the panel.
    if (saved == true && self) startDetached(self->_refreshData(), kTag);
}

QCoro::Task<> ProductsScreen::openAddProductForm() {
    QPointer<ProductsScreen> self(this);
    const std::optional<bool> saved = co_await showProductAddSidebar(this);
    // After a save, only the product list is reloaded, and only if the screen still exists and is
    // shown.
    if (saved == true && self && isStillShown(self)) co_await m_products->loadAllProducts();
}

// The band starts hidden. The service is a singleton, so its progress signals arrive whatever
// started an export, and _showExportProgress ignores them unless this screen is exporting.
QWidget* ProductsScreen::_buildExportProgress() {
    m_exportProgress = new QWidget(this);
    m_exportProgress->setObjectName(QStringLiteral("exportProgress"));
    m_exportProgress->setAttribute(Qt::WA_StyledBackground);
    setVariant(m_exportProgress, Variant::ProgressBand);
    auto* row = new QHBoxLayout(m_exportProgress);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    row->addWidget(
        iconLabel(QStringLiteral("download"), AppTheme::successText, 20, m_exportProgress));
    m_exportProgressText =
        plainLabel(QString(), QStringLiteral("color: " QSS_SUCCESS_TEXT "; font-weight: 600;"),
                   m_exportProgress);
    m_exportProgressText->setObjectName(QStringLiteral("exportProgressText"));
    row->addWidget(m_exportProgressText);
    m_exportProgressBar = new QProgressBar(m_exportProgress);
    m_exportProgressBar->setObjectName(QStringLiteral("exportProgressBar"));
    m_exportProgressBar->setTextVisible(false);
    m_exportProgressBar->setFixedHeight(6);
    setVariant(m_exportProgressBar, Variant::ThinProgress);
    row->addWidget(m_exportProgressBar, 1);
    m_exportProgress->hide();
    connect(&ExcelExportService::instance(), &ExcelExportService::progress, this,
            &ProductsScreen::_showExportProgress);
    return m_exportProgress;
}

void ProductsScreen::_showExportProgress(qint64 done, qint64 total) {
    if (!m_isExporting) return;
    // A total of zero or less means the count is not known yet, and a range of 0 to 0 makes the
    // bar a busy indicator. With done at 0 the text reads "Preparando exportação..."; once rows
    // have been written it reads "Exportando planilha: " followed by their count.
    if (total <= 0) {
        // The whole stock comes a page at a time: how many is known at the end.
        m_exportProgressText->setText(
            done > 0 ? QStringLiteral("Exportando planilha: ") +
                           TextUtils::countText(done, QStringLiteral("produto"),
                                                QStringLiteral("produtos"))
                     : QStringLiteral("Preparando exportação..."));
        m_exportProgressBar->setRange(0, 0);
        return;
    }
    m_exportProgressText->setText(
        QStringLiteral("Exportando planilha: %1 de ").arg(done) +
        TextUtils::countText(total, QStringLiteral("produto"), QStringLiteral("produtos")));
    // With a known total the bar shows the real share. For example, done 250 of total 1000 fills a
    // quarter.
    m_exportProgressBar->setRange(0, int(total));
    m_exportProgressBar->setValue(int(done));
}

void ProductsScreen::_setExporting(bool exporting) {
    // Clearing the flag hides the band; setting it leaves the band hidden until _runExport shows
    // it after a choice is made.
    m_isExporting = exporting;
    if (!exporting) m_exportProgress->hide();
    // The main window reads isExporting when it builds its header actions.
    if (m_onTabChanged) m_onTabChanged();
}

QCoro::Task<std::optional<QString>> ProductsScreen::_showExportOptionsDialog() {
    BottomSheetOptions options;
    options.initialHeightFraction = 0.9;
    options.minHeightFraction = 0.5;
    options.maxHeightFraction = 0.95;
    options.showDragHandle = true;
    QCoro::Task<std::optional<QString>> chosen = showModalBottomSheet<QString>(
        new ExportOptionsSheet(_searchController->text()), options, this);
    co_return co_await std::move(chosen);
}

QCoro::Task<> ProductsScreen::exportToExcel() {
    // A second export is refused while one is running.
    if (m_isExporting) co_return;
    QPointer<ProductsScreen> self(this);
    _setExporting(true);
    // attempt turns a failure thrown by the export into an outcome, so the flag below is cleared
    // on failure too.
    const Outcome<void> ran = co_await attempt(_runExport());
    // The products, rows and file an export built are freed by now: at shop
    // size they are several times what the page shows, and the C library
    // would keep them.
    ReplyWorker::returnFreedMemoryLater();
    // If the screen was destroyed during the export, nothing is shown or reset.
    if (!self) co_return;
    // Failures are reported only while the screen is shown, but the flag is cleared either way.
    if (!ran.ok() && isStillShown(self))
        showSnackBar(this, QStringLiteral("Erro ao exportar: ") + failureDetail(ran.reason()),
                     AppTheme::danger, 4000);
    _setExporting(false);
}

QCoro::Task<> ProductsScreen::_runExport() {
    QPointer<ProductsScreen> self(this);
    // The check counts the rows the current filter shows, before any dialog opens, whichever
    // choice would follow.
    if (m_model->rowCount() == 0) {
        showSnackBar(this, QStringLiteral("Nenhum produto encontrado para exportar"),
                     AppTheme::warning, 4000);
        co_return;
    }
    const std::optional<QString> choice = co_await _showExportOptionsDialog();
    // Dismissing the dialog ends the export without a message.
    if (!self || !choice) co_return;

    // The band starts as an indeterminate bar before it appears, so it never shows numbers left
    // over from an earlier export.
    _showExportProgress(0, 0);
    m_exportProgress->show();
    ExcelExportService& service = ExcelExportService::instance();
    std::optional<QString> path;
    // These keys must match the ones ExportOptionsSheet returns. An unknown key ends quietly, and
    // exportToExcel then hides the band.
    if (*choice == u"all") {
        QCoro::Task<std::optional<QString>> exported = service.exportProductsToExcel();
        path = co_await std::move(exported);
    } else if (*choice == u"filtered") {
        // The rows shown when the choice was made, read a page at a time
        // while they are written: no copy of a shop-size list.
        QCoro::Task<std::optional<QString>> exported =
            service.exportFilteredProducts(m_model->rowCount(), m_model->shownBatches());
        path = co_await std::move(exported);
    } else if (*choice == u"low_stock") {
        QCoro::Task<std::optional<QString>> exported = service.exportLowStockProducts();
        path = co_await std::move(exported);
    } else if (*choice == u"expiring") {
        QCoro::Task<std::optional<QString>> exported = service.exportExpiringProducts();
        path = co_await std::move(exported);
    } else {
        co_return;
    }
    // The result is dropped if the screen was destroyed or hidden while the file was being
    // written.
    if (!self || !isStillShown(self)) co_return;
    if (!path) {
        // Said as it is: nothing to export is no error, and a failure names
        // what failed (retrying cannot mend a missing folder).
        const std::optional<ExcelExportService::Problem>& problem = service.lastProblem();
        // Nothing to export is shown as a warning in the service's own words. Any other problem,
        // or none recorded at all, is shown as an error.
        if (problem && problem->kind == ExcelExportService::Problem::Kind::NothingToExport)
            showSnackBar(this, problem->text, AppTheme::warning, 4000);
        else
            showSnackBar(this,
                         problem ? QStringLiteral("Erro ao exportar produtos: ") + problem->text
                                 : QStringLiteral("Erro ao exportar produtos. Tente novamente."),
                         AppTheme::danger, 6000);
        co_return;
    }
    // The path is split at its last '/'. For example, "/home/u/Downloads/produtos.xlsx" gives the
    // file "produtos.xlsx" and the folder "/home/u/Downloads", shown with native separators.
    const QString fileName = path->mid(path->lastIndexOf(u'/') + 1);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("exportDoneMessage"));
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(iconLabel(QStringLiteral("check_circle"), Qt::white, 24, content));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(plainLabel(QStringLiteral("Exportação concluída com sucesso!"),
                                QStringLiteral("color: white; font-weight: 700; font-size: 15px;"),
                                content));
    QLabel* saved = plainLabel(QStringLiteral("Arquivo salvo: ") + fileName,
                               QStringLiteral("color: white; font-size: 12px;"), content);
    saved->setObjectName(QStringLiteral("exportSavedFile"));
    texts->addWidget(saved);
    // Where to find it: the Downloads folder, or where the file went instead.
    QLabel* folder = plainLabel(
        QStringLiteral("Pasta: ") + QDir::toNativeSeparators(path->left(path->lastIndexOf(u'/'))),
        QStringLiteral("color: white; font-size: 12px;"), content);
    folder->setObjectName(QStringLiteral("exportSavedFolder"));
    folder->setWordWrap(true);
    texts->addWidget(folder);
    row->addLayout(texts, 1);
    SnackBarOptions options;
    options.backgroundColour = AppTheme::primary;
    // The success bar carries a white OK action with no handler of its own.
    options.action = SnackBarAction{QStringLiteral("OK"), {}, Qt::white};
    SnackBarMessenger::of(this)->showSnackBar(content, options);
}
