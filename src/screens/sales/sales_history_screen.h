#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <memory>

#include "screens/sales/sales_history_table.h"

class DialogRoute;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QAction;
class SalesHistoryModel;
class SalesHistoryProvider;
class WindowsCustomHeader;
struct SaleHistoryItem;

// The company's sales history, a page pushed over the main window: a search
// applied when submitted, status and period filters, the paged table of
// sales and their actions (details, cancel, resume, delete). Its header
// carries the main window's section tabs.
class SalesHistoryScreen : public QWidget {
    Q_OBJECT
public:
    explicit SalesHistoryScreen(QWidget* parent = nullptr);
    ~SalesHistoryScreen() override;

    SalesHistoryProvider* history() const { return m_history; }
    SalesHistoryModel* model() const { return m_model; }
    SalesHistoryTable* table() const { return m_table; }
    WindowsCustomHeader* header() const { return m_header; }

    // The pause before a fetched sale becomes the cart (300 ms); tests shorten it.
    void setResumeDelay(std::chrono::milliseconds delay) { m_resumeDelay = delay; }

    QCoro::Task<> _loadSales(bool loadMore = false);
    void _loadMoreSales();
    QCoro::Task<> _showFiltersDialog();
    void _applyFilters();
    void _clearFilters();
    QCoro::Task<> _selectDateRange();

    void _showSaleDetails(std::shared_ptr<const SaleHistoryItem> sale);
    QCoro::Task<> _cancelSale(std::shared_ptr<const SaleHistoryItem> sale);
    QCoro::Task<> _deleteSale(std::shared_ptr<const SaleHistoryItem> sale);
    QCoro::Task<> _resumeSale(std::shared_ptr<const SaleHistoryItem> sale);

private:
    void _buildAppBar();
    QWidget* _buildSearchBar();
    QWidget* _buildFiltersBar();
    QWidget* _buildBody();
    void _redraw();
    void _redrawFilterChips();
    void _submitSearch();
    void _onAction(int row, SalesHistoryTable::Action action);
    // The modal busy dialog over the page while a request runs.
    DialogRoute* _showProgress();

    SalesHistoryProvider* m_history;
    SalesHistoryModel* m_model;
    WindowsCustomHeader* m_header = nullptr;
    QLineEdit* _searchController = nullptr;
    QAction* m_clearSearch = nullptr;
    QWidget* m_filtersBar = nullptr;
    QWidget* m_chips = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_error = nullptr;
    QLabel* m_errorText = nullptr;
    QWidget* m_empty = nullptr;
    SalesHistoryTable* m_table = nullptr;
    std::chrono::milliseconds m_resumeDelay{300};
};

// Pushes a new history page over `context`'s page; nothing waits for it.
void openSalesHistory(QWidget* context);
