#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

#include "providers/product_catalog.h"
#include "screens/products/products_screen_state.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTimer;
class CategoriesProvider;
class GridsProvider;
class KeptRowsNotice;
class ProductCatalogView;
class ProductFilterColumn;
class ProductListModel;
class ProductsProvider;
class RecordCardsTab;
struct Category;
struct Product;
struct ProductGrid;

// The main window's "Estoque" page: four inner tabs (products, categories,
// grids, stock movements). The products tab shows the ProductsProvider's
// ProductListModel, filtered by the search text (locally at each keystroke,
// on the server 500 ms after the last one), a category and the low-stock
// flag, sorted by name or SKU, as a grid of cards or a list of rows.
// The main window reaches it through productsScreenKey().
class ProductsScreen : public QWidget, public ProductsScreenState {
    Q_OBJECT
public:
    enum class ViewMode { Grid, List };

    // `onTabChanged` runs after every change of the inner tab.
    explicit ProductsScreen(std::function<void()> onTabChanged, QWidget* parent = nullptr);
    ~ProductsScreen() override;

    // ProductsScreenState
    int currentTabIndex() const override;
    QCoro::Task<> openAddProductForm() override;
    bool isExporting() const override { return m_isExporting; }
    QCoro::Task<> exportToExcel() override;

    // The pause after the last keystroke before the server is asked (500 ms).
    void setSearchDelay(int ms);
    int searchDelay() const;

    // The page's own choices.
    QString searchText() const;
    const ProductFilter& filter() const { return m_filter; }
    ViewMode viewMode() const { return m_viewMode; }
    ProductListModel* listModel() const { return m_model; }
    ProductCatalogView* catalogView() const { return m_view; }

    // Loads products (all), categories and grids side by side.
    QCoro::Task<> _loadData();
    QCoro::Task<> _refreshData();
    void _onSearchChanged(const QString& text);
    void _showProductDetails(const Product& product);
    void _addToCart(const Product& product);
    QCoro::Task<> _editProduct(Product product);
    // The edit panel of one category or grid; a save reloads that list.
    QCoro::Task<> _editCategory(Category category);
    QCoro::Task<> _editGrid(ProductGrid grid);
    // The export options sheet: the chosen key, or none when cancelled.
    QCoro::Task<std::optional<QString>> _showExportOptionsDialog();

private:
    QWidget* _buildProductsTab();
    QWidget* _buildToolbar();
    void _redrawProductsTab();
    void _onTabIndexChanged(int index);
    // Puts the tab's page in place of its stand-in, once.
    void _buildTab(StockTab tab);
    void _setCategory(std::optional<qint64> categoryId);
    void _setLowStockOnly(bool on);
    void _setSort(ProductSort sort);
    void _setViewMode(ViewMode mode);
    void _updateViewButtons();
    // The categories and grids tabs, redrawn from their models.
    QWidget* _buildCategoriesList();
    QWidget* _buildGridsList();
    QWidget* _buildCategoryCard(const Category& category);
    QWidget* _buildGridCard(const ProductGrid& grid);
    void _redrawCategoriesList();
    void _redrawGridsList();
    void _pullToRefresh();
    QWidget* _buildExportProgress();
    void _setExporting(bool exporting);
    void _showExportProgress(qint64 done, qint64 total);
    QCoro::Task<> _runExport();

    std::function<void()> m_onTabChanged;
    ProductsProvider* m_products;
    CategoriesProvider* m_categories;
    GridsProvider* m_grids;
    ProductListModel* m_model;
    ProductFilter m_filter;
    ViewMode m_viewMode = ViewMode::Grid;
    bool m_isExporting = false;

    QTabBar* m_tabBar;
    QStackedWidget* m_tabs;
    QStackedWidget* m_productStates;
    QWidget* m_loadingState;
    QWidget* m_errorState;
    QLabel* m_errorText;
    QWidget* m_emptyState;
    QLabel* m_emptyText;
    QPushButton* m_clearSearch;
    QWidget* m_content;
    ProductFilterColumn* m_filterColumn;
    QLineEdit* _searchController;
    QComboBox* m_sortChoice;
    QLabel* m_countBadge;
    QPushButton* m_gridButton;
    QPushButton* m_listButton;
    ProductCatalogView* m_view;
    KeptRowsNotice* m_kept = nullptr;
    QStackedWidget* m_listArea;
    QWidget* m_listLoading;
    QTimer* _searchDebounce;
    QWidget* m_exportProgress;
    QLabel* m_exportProgressText;
    QProgressBar* m_exportProgressBar;
    QString m_pendingSearch;
    std::array<bool, 4> m_tabBuilt{};
    RecordCardsTab* m_categoriesTab = nullptr;
    RecordCardsTab* m_gridsTab = nullptr;
};
