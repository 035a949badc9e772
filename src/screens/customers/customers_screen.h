#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "models/customer.h"
#include "models/customer_credit.h"

class CustomerCardView;
class CustomerListModel;
class CustomerService;
class KeptRowsNotice;
class CustomersProvider;
class ModalRoute;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// The main window's "Clientes" section. It shows the customers its
// CustomersProvider loads 20 at a time (the next page when the list is
// scrolled to within 200 pixels of its end), searched, filtered and sorted
// locally at every change, figures over them, and opens the customer form,
// the credit account, the delete confirmation and the credit-sale hand-off.
//
// Wider than 900 pixels: a sidebar with search, figures, filter and sort, a
// grid of compact cards, forms and credit accounts as side panels over the
// section. At 900 or less: a top bar, search and figure cards, a single
// column of full cards, forms and credit accounts as pushed pages.
class CustomersScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNarrowWidth = 900;         // this width or less: the narrow layout
    static constexpr int kThreeColumnsAbove = 1400;  // wider: three grid columns
    static constexpr int kLoadMoreDistance = 200;
    static constexpr int kSidebarWidth = 280;
    static constexpr int kFloatingButtonMargin = 16;  // from the bottom and right edges
    static constexpr int kFloatingButtonGap = 12;     // between the cards and the button

    explicit CustomersScreen(QWidget* parent = nullptr);
    ~CustomersScreen() override;

    // What the section holds, for whoever looks in (tests among them).
    CustomersProvider* customers() const { return m_customers; }
    CustomerListModel* listModel() const { return m_model; }
    CustomerCardView* cardView() const { return m_view; }
    bool isLoading() const;
    bool hasMore() const;
    int currentPage() const;
    const QString& searchQuery() const { return _searchQuery; }
    const QString& filterStatus() const { return _filterStatus; }
    const QString& sortBy() const { return _sortBy; }
    bool isNarrow() const { return m_narrow; }
    bool showSidebar() const { return _showSidebar; }
    bool showDetailSidebar() const { return _showDetailSidebar; }
    const std::optional<Customer>& editingCustomer() const { return _editingCustomer; }
    const std::optional<Customer>& detailCustomer() const { return _detailCustomer; }
    // While a search text is set, the provider asks for the pages left.
    bool isSearchingAllPages() const;

    // The provider's loads (see CustomersProvider).
    QCoro::Task<> _loadCustomers(bool refresh = false);
    QCoro::Task<> _loadMoreCustomers();
    void _onScroll(int position, int maximum);
    void _onSearchChanged(const QString& text);
    void _filterCustomers();
    void _setFilter(const QString& status);
    void _setSort(const QString& sort);
    void _openSidebar(std::optional<Customer> customer = std::nullopt);
    void _closeSidebar();
    void _onSidebarSaved();
    void _openDetailSidebar(const Customer& customer);
    void _closeDetailSidebar();
    void _onEditFromDetail();
    QCoro::Task<> _deleteCustomer(Customer customer);
    QCoro::Task<> _startFiadoSale(Customer customer);
    QCoro::Task<> _navigateToSalesScreen(Customer customer, CustomerCredit credit);

    // The actions of a card and of the "Novo Cliente" buttons; each opens a
    // panel (wide) or a page (narrow).
    void newCustomer();
    void openCustomer(const Customer& customer);
    void editCustomer(const Customer& customer);
    // A card menu entry by its value: "view", "fiado", "edit" or "delete".
    void chooseMenuEntry(const Customer& customer, const QString& value);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* _buildLeftSidebar();
    QWidget* _buildSidebarSection(const QString& icon, const QString& title, QWidget* parent);
    QWidget* _buildSidebarStatItem(const QString& label, const QColor& colour, QLabel** value,
                                   QWidget* parent);
    QPushButton* _buildFilterButton(const QString& icon, const QString& label, const QColor& colour,
                                    QWidget* parent);
    QWidget* _buildStatCard(const QString& label, const QColor& colour, QLabel** value,
                            QWidget* parent);
    QWidget* _buildNarrowTop();
    QWidget* _buildResults();
    void _applyLayout();
    // Each layout's own part, built once, when first needed or a turn after
    // the page.
    void _buildWidePage();
    void _buildNarrowPage();
    // A layout's page: `lead` (the sidebar or the top bar), then the results.
    QWidget* _buildLayoutPage(const QString& name, Qt::Orientation along, QWidget* lead,
                              QVBoxLayout** resultsSlot);
    void _redraw();
    void _styleChoice(QPushButton* button, bool selected);
    void _showMenu(int row, const QPoint& at);
    // The narrow layout's menu of the sidebar's filter and sort choices.
    void _showChoicesMenu();
    void _showChoicesInForce();
    void _placeFloatingButton();
    void _announceLoadFailure(const QString& error);
    QCoro::Task<> _pushForm(std::optional<Customer> customer);

    std::unique_ptr<CustomerService> _customerService;
    CustomersProvider* m_customers;
    CustomerListModel* m_model;
    QString _searchQuery;
    bool _showSidebar = false;
    bool _showDetailSidebar = false;
    std::optional<Customer> _editingCustomer;
    std::optional<Customer> _detailCustomer;
    QString _filterStatus = QStringLiteral("all");
    QString _sortBy = QStringLiteral("name");

    bool m_narrow = false;
    bool m_layoutBuilt = false;
    bool m_firstLoadPending = true;
    QPointer<ModalRoute> m_formRoute;
    QPointer<ModalRoute> m_detailRoute;

    QStackedWidget* m_layouts = nullptr;
    QWidget* m_wide = nullptr;
    QWidget* m_narrowPage = nullptr;
    QVBoxLayout* m_wideResultsSlot = nullptr;
    QVBoxLayout* m_wideSearchSlot = nullptr;
    QVBoxLayout* m_narrowResultsSlot = nullptr;
    QVBoxLayout* m_narrowSearchSlot = nullptr;
    QLineEdit* _searchController = nullptr;
    QWidget* m_results = nullptr;
    KeptRowsNotice* m_kept = nullptr;
    QStackedWidget* m_resultStates = nullptr;
    CustomerCardView* m_view = nullptr;
    QWidget* m_emptyState = nullptr;
    QLabel* m_emptyIcon = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptyHint = nullptr;
    QPushButton* m_emptyRetry = nullptr;
    QWidget* m_searchProgress = nullptr;
    QLabel* m_searchProgressText = nullptr;
    QPushButton* m_searchResume = nullptr;
    QProgressBar* m_searchProgressBar = nullptr;
    QLabel* m_sidebarCount = nullptr;
    QLabel* m_narrowCount = nullptr;
    QLabel* m_narrowFilter = nullptr;
    QPushButton* m_narrowChoices = nullptr;
    QLabel* m_statTotal = nullptr;
    QLabel* m_statPending = nullptr;
    QLabel* m_statDebt = nullptr;
    QLabel* m_statCredit = nullptr;
    QWidget* m_cardsRow = nullptr;
    QWidget* m_cardTotal = nullptr;
    QWidget* m_cardPending = nullptr;
    QWidget* m_cardDebt = nullptr;
    QWidget* m_cardCredit = nullptr;
    QLabel* m_cardTotalValue = nullptr;
    QLabel* m_cardPendingValue = nullptr;
    QLabel* m_cardDebtValue = nullptr;
    QLabel* m_cardCreditValue = nullptr;
    QList<QPair<QPushButton*, QString>> m_filterButtons;
    QList<QPair<QPushButton*, QString>> m_sortButtons;
    QPushButton* m_fab = nullptr;
};
