/*
 * Builds the customers section as a stacked widget with two pages: a wide one (sidebar, then
 * results) and a narrow one (top bar, then results). One search field and one results block move
 * between them whenever the window width crosses kNarrowWidth. CustomersProvider does the loading,
 * searching and filtering, and its changed signal drives _redraw. _redraw writes the figures into
 * whichever pages exist and shows either the card view or the empty or error state. The
 * constructor builds the current layout at once, the other layout a turn later, and asks for page
 * 1 after the first frame; F5, a show after sales changed and a save all reload from page 1.
 */
#include "screens/customers/customers_screen.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <memory>

#include "platform/ui/window_shell.h"
#include "providers/customer_list_model.h"
#include "providers/customers_provider.h"
#include "screens/common/page_context.h"
#include "screens/customers/customer_card_view.h"
#include "services/customer_service.h"
#include "utils/outcome.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/kept_rows_notice.h"
#include "widgets/common/modal_route.h"
#include "widgets/common/search_field.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/style_variant.h"
#include "widgets/theme/app_theme.h"

namespace {

// Passed to startDetached with every load this file starts.
const char* kTag = "[CUSTOMERS_SCREEN]";
// Shown for a sum while the pages it covers are still being read.
const QString kReadingFigure = QStringLiteral("…");

// The search text goes in as given, already lowercased by _onSearchChanged; the status and sort
// keys are mapped by the model's key functions.
CustomerFilter customerFilter(const QString& search, const QString& status, const QString& sort) {
    CustomerFilter filter;
    filter.search = search;
    filter.status = customerStatusFromKey(status);
    filter.sort = customerSortFromKey(sort);
    return filter;
}

QLineEdit* searchField(QWidget* parent) {
    return new SearchField(QStringLiteral("customerSearchField"), QString(), parent);
}

}  // namespace

// m_model is read from m_customers in the initialiser list, so m_customers must stay declared
// before m_model in the header.
CustomersScreen::CustomersScreen(QWidget* parent)
    : QWidget(parent),
      _customerService(std::make_unique<CustomerService>()),
      m_customers(new CustomersProvider(this)),
      m_model(m_customers->model()) {
    setObjectName(QStringLiteral("customersScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setVariant(this, Variant::Muted);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_layouts = new QStackedWidget(this);
    layout->addWidget(m_layouts);

    // Created once and never rebuilt; _applyLayout moves it into the search slot of whichever page
    // is current.
    _searchController = searchField(this);
    connect(_searchController, &QLineEdit::textChanged, this, &CustomersScreen::_onSearchChanged);
    connect(m_customers, &CustomersProvider::changed, this, &CustomersScreen::_redraw);
    connect(m_customers, &CustomersProvider::loadFailed, this,
            &CustomersScreen::_announceLoadFailure);
    // Built before _applyLayout runs, because _applyLayout inserts m_results into a page's results
    // slot.
    m_results = _buildResults();

    m_fab = new QPushButton(QStringLiteral("Novo Cliente"), this);
    m_fab->setObjectName(QStringLiteral("newCustomerFab"));
    m_fab->setIcon(AppIcons::icon(QStringLiteral("add"), Qt::white, 22));
    m_fab->setIconSize(QSize(22, 22));
    m_fab->setCursor(Qt::PointingHandCursor);
    m_fab->setFixedHeight(52);
    setVariant(m_fab, Variant::FloatingButton);
    // Sizes the button to its text and icon before _placeFloatingButton reads its width.
    m_fab->adjustSize();
    connect(m_fab, &QPushButton::clicked, this, &CustomersScreen::newCustomer);

    // The desktop's refresh: F5 reloads from page 1, as pulling the list down would.
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    // The shortcut fires only while focus is inside this screen, so F5 on another section does not
    // reload customers.
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this,
            [this] { startDetached(_loadCustomers(true), kTag); });

    _applyLayout();  // builds the layout the width asks for, and draws the screen
    // The other layout on a turn of its own: the main window builds this
    // page while signing in.
    window_shell::nextTurn(this, [this] {
        _buildWidePage();
        _buildNarrowPage();
        _redraw();
    });
    // The first page is asked for right after the first frame, which shows
    // the busy item meanwhile.
    QPointer<CustomersScreen> self(this);
    // m_firstLoadPending is cleared before the load starts, so from then on showEvent may reload
    // and _redraw stops treating an empty list as awaiting its first page.
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        self->m_firstLoadPending = false;
        startDetached(self->_loadCustomers(false), kTag);
    });
}

CustomersScreen::~CustomersScreen() = default;

// ---- layout --------------------------------------------------------------

void CustomersScreen::showEvent(QShowEvent* event) {
    // On the very first show the flag is still set, which stops this from starting a second load
    // next to the one queued by the constructor.
    QWidget::showEvent(event);
    // A sale or a debt payment elsewhere moved debts this list still shows.
    if (!m_firstLoadPending && m_customers->salesChangedSinceLoad())
        startDetached(_loadCustomers(true), kTag);
}

// Runs on every resize: the column count can change without a layout switch, and the floating
// button sits outside any layout, so it must be moved by hand.
void CustomersScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _applyLayout();
    _placeFloatingButton();
}

void CustomersScreen::_placeFloatingButton() {
    m_fab->adjustSize();
    // Pins the button to the bottom-right corner; for example, a 1200 px wide screen and a 180 px
    // button give x = 1200 − 180 − 16 = 1004.
    m_fab->move(width() - m_fab->width() - kFloatingButtonMargin,
                height() - m_fab->height() - kFloatingButtonMargin);
    // The cards stop above the button's strip, so at no scroll position does
    // a card's figure ("Pendente") lie under it.
    m_view->setBottomStrip(m_fab->height() + kFloatingButtonMargin + kFloatingButtonGap);
}

// The lead widget comes first, then an empty results layout with stretch 1 that takes the rest of
// the page. That layout is handed back through resultsSlot before the page is added to the stack.
QWidget* CustomersScreen::_buildLayoutPage(const QString& name, Qt::Orientation along,
                                           QWidget* lead, QVBoxLayout** resultsSlot) {
    auto* page = new QWidget;
    page->setObjectName(name);
    auto* box = new QBoxLayout(
        along == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, page);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(lead);
    *resultsSlot = new QVBoxLayout;
    (*resultsSlot)->setContentsMargins(0, 0, 0, 0);
    box->addLayout(*resultsSlot, 1);
    m_layouts->addWidget(page);
    return page;
}

// Guarded, because both _applyLayout and the deferred turn in the constructor call it; whichever
// runs second does nothing.
void CustomersScreen::_buildWidePage() {
    // Sidebar and results.
    if (!m_wide)
        m_wide = _buildLayoutPage(QStringLiteral("customersWide"), Qt::Horizontal,
                                  _buildLeftSidebar(), &m_wideResultsSlot);
}

void CustomersScreen::_buildNarrowPage() {
    // Top bar, search block, list.
    if (!m_narrowPage)
        m_narrowPage = _buildLayoutPage(QStringLiteral("customersNarrow"), Qt::Vertical,
                                        _buildNarrowTop(), &m_narrowResultsSlot);
}

// The column count is updated on every call; the page switch happens only on the first call or
// when narrowness changes. For example, a 1000 px window is wide with 2 columns, 1500 px is wide
// with 3, and 900 px is narrow.
void CustomersScreen::_applyLayout() {
    // The window's width decides, as for the rest of the main window.
    const int windowWidth = window() ? window()->width() : width();
    const bool narrow = windowWidth <= kNarrowWidth;
    m_view->setColumns(windowWidth > kThreeColumnsAbove ? 3 : 2);
    if (m_layoutBuilt && narrow == m_narrow) return;
    // Read before the move: addWidget reparents the field, and reparenting hides it, which drops
    // its focus.
    const bool searchHadFocus = _searchController->hasFocus();
    m_layoutBuilt = true;
    m_narrow = narrow;
    // The search field and the results move between the two layouts.
    if (narrow) {
        _buildNarrowPage();
        m_narrowSearchSlot->addWidget(_searchController);
        m_narrowResultsSlot->addWidget(m_results);
        _searchController->setPlaceholderText(
            QStringLiteral("Buscar por nome, telefone, documento..."));
        // The narrow page shows full cards in one column, while the wide page shows the compact
        // grid.
        m_view->setMode(CustomerCardView::Mode::List);
        m_layouts->setCurrentWidget(m_narrowPage);
    } else {
        _buildWidePage();
        m_wideSearchSlot->addWidget(_searchController);
        m_wideResultsSlot->addWidget(m_results);
        _searchController->setPlaceholderText(QStringLiteral("Buscar cliente..."));
        m_view->setMode(CustomerCardView::Mode::Grid);
        m_layouts->setCurrentWidget(m_wide);
    }
    // Both widgets are hidden by being reparented, so they are shown again here.
    _searchController->show();
    m_results->show();
    if (searchHadFocus) _searchController->setFocus();
    // Open panels are drawn only on the wide layout; they stay open meanwhile.
    for (ModalRoute* route : {m_formRoute.data(), m_detailRoute.data()})
        if (route) route->setVisible(!narrow);
    _redraw();
}

// ---- drawing -------------------------------------------------------------

void CustomersScreen::_redraw() {
    // The figures are the company's: over every customer once every page has
    // arrived. Until then the count is the backend's own total, when it gives
    // one, and the sums wait for the last page rather than show one page's.
    const CustomerStats stats = m_model->stats();
    const qint64 backendTotal = m_customers->totalCustomers();
    // Still reading while the provider has neither every customer nor a halted sweep, and either
    // has pages left or a load under way.
    const bool reading = !m_customers->hasEveryCustomer() && !m_customers->isSweepHalted() &&
                         (m_customers->hasMore() || m_customers->isLoading());
    // Example: the backend reports 350, 20 are loaded and reading is on, so the screen shows 350.
    // When the backend gives no larger total, the loaded count is shown. The value is clamped to
    // INT_MAX because labels take int.
    const int customers = reading && backendTotal > stats.total
                              ? int(std::min<qint64>(backendTotal, INT_MAX))
                              : stats.total;
    const QString count = CustomerStats::countText(customers);
    const QString pending = reading ? kReadingFigure : QString::number(stats.withPending);
    const QString debt = reading ? kReadingFigure : CustomerStats::amountText(stats.totalDebt);
    const QString credit = reading ? kReadingFigure : CustomerStats::amountText(stats.totalCredit);
    const QString readingTip =
        reading ? QStringLiteral("Calculando sobre todos os clientes...") : QString();
    // Each layout is drawn once it is built.
    if (m_wide) {
        m_sidebarCount->setText(count);
        m_statTotal->setText(QString::number(customers));
        m_statPending->setText(pending);
        m_statDebt->setText(debt);
        m_statCredit->setText(credit);
        for (QLabel* figure : {m_statPending, m_statDebt, m_statCredit})
            figure->setToolTip(readingTip);
        // Restyled on each redraw, so the buttons follow _filterStatus and _sortBy whatever
        // changed them.
        for (const auto& [button, value] : std::as_const(m_filterButtons))
            _styleChoice(button, value == _filterStatus);
        for (const auto& [button, value] : std::as_const(m_sortButtons))
            _styleChoice(button, value == _sortBy);
    }
    if (m_narrowPage) {
        m_narrowCount->setText(count);
        m_cardTotalValue->setText(QString::number(customers));
        m_cardPendingValue->setText(pending);
        m_cardDebtValue->setText(debt);
        m_cardCreditValue->setText(credit);
        for (QLabel* figure : {m_cardPendingValue, m_cardDebtValue, m_cardCreditValue})
            figure->setToolTip(readingTip);
        // Rows of figure cards with nothing to say are hidden. The pending and debt cards stay
        // visible while reading so their "…" is seen.
        m_cardsRow->setVisible(customers > 0);
        m_cardPending->setVisible(reading || stats.withPending > 0);
        m_cardDebt->setVisible(reading || stats.totalDebt.isPositive());
        _showChoicesInForce();
    }

    const bool searching = !_searchController->text().isEmpty();
    const bool sweeping = isSearchingAllPages();
    const bool hasMore = m_customers->hasMore();
    const qint64 total = m_customers->totalCustomers();
    // The busy item at the end of the list appears only without a search; a search fetches the
    // remaining pages itself, with the progress band instead.
    m_view->setBusyItemVisible(hasMore && !searching);
    // Interrupted means search text is set, pages are left and the sweep has halted. The band then
    // shows the resume button and no bar.
    const bool interrupted = searching && hasMore && m_customers->isSweepHalted();
    m_searchProgress->setVisible(sweeping || interrupted);
    m_searchResume->setVisible(interrupted);
    m_searchProgressBar->setVisible(sweeping);
    if (interrupted) {
        const int loaded = m_model->loadedCount();
        m_searchProgressText->setText(
            total > 0
                ? QStringLiteral("Busca interrompida em %1 de %2 clientes").arg(loaded).arg(total)
                : QStringLiteral("Busca interrompida em %1 clientes").arg(loaded));
    } else if (sweeping) {
        const int loaded = m_model->loadedCount();
        if (total > 0) {
            m_searchProgressText->setText(
                QStringLiteral("Buscando em %1 de %2 clientes...").arg(loaded).arg(total));
            // The range is clamped to int, and the value to the maximum: with 105 loaded of a
            // total of 100, the bar shows full instead of going past its range.
            m_searchProgressBar->setRange(0, int(std::min<qint64>(total, INT_MAX)));
            m_searchProgressBar->setValue(std::min(loaded, m_searchProgressBar->maximum()));
        } else {
            m_searchProgressText->setText(QStringLiteral("Buscando em %1 clientes...").arg(loaded));
            // A 0..0 range puts QProgressBar into its indeterminate busy display when the total is
            // unknown.
            m_searchProgressBar->setRange(0, 0);
        }
    }
    // The notice takes its room above the cards. The search band tells of a
    // failed page itself while a search runs: it lies over the notice's
    // room, covering it, so the cards stay put when it comes and goes.
    const bool keptShown = m_model->loadedCount() > 0;
    // Nothing loaded means no kept-rows notice at all.
    m_kept->showKeptSince(keptShown ? m_customers->keptSince() : std::nullopt);
    if (m_searchProgress->isVisibleTo(this)) m_searchProgress->raise();
    // The card view stays while there are rows, a load is running, the first load is pending or a
    // sweep runs. The empty state appears only once things have settled with nothing to show.
    if (m_model->rowCount() > 0 || m_customers->isLoading() || m_firstLoadPending || sweeping) {
        m_resultStates->setCurrentWidget(m_view);
        return;
    }
    // A failed load that left nothing to show keeps saying so: an empty
    // company and an unreadable reply must not look alike.
    const QString loadError = m_customers->loadError();
    // A failure counts here only when nothing was ever loaded; with rows on screen, the failure
    // reaches the user through _announceLoadFailure instead.
    const bool failed = !loadError.isEmpty() && m_model->loadedCount() == 0;
    if (failed) {
        m_emptyIcon->setPixmap(AppIcons::pixmap(QStringLiteral("error_outline"), AppTheme::danger,
                                                80, devicePixelRatioF()));
        m_emptyTitle->setText(QStringLiteral("Erro ao carregar clientes"));
        m_emptyHint->setText(loadError);
    } else {
        m_emptyIcon->setPixmap(AppIcons::pixmap(
            searching ? QStringLiteral("search_off") : QStringLiteral("people_outline"),
            AppTheme::outline, 80, devicePixelRatioF()));
        m_emptyTitle->setText(searching ? QStringLiteral("Nenhum cliente encontrado")
                                        : QStringLiteral("Nenhum cliente cadastrado"));
        m_emptyHint->setText(searching ? QStringLiteral("Tente ajustar sua busca")
                                       : QStringLiteral("Adicione seu primeiro cliente"));
    }
    m_emptyRetry->setVisible(failed);
    // Switches m_resultStates to its page at index 1, which carries the icon, title and hint set
    // above.
    m_resultStates->setCurrentIndex(1);
}

// These accessors forward to the provider, which owns the loading state.
bool CustomersScreen::isLoading() const {
    return m_customers->isLoading();
}
bool CustomersScreen::hasMore() const {
    return m_customers->hasMore();
}
int CustomersScreen::currentPage() const {
    return m_customers->currentPage();
}
bool CustomersScreen::isSearchingAllPages() const {
    return m_customers->isSearchingAllPages();
}

// ---- loading -------------------------------------------------------------

QCoro::Task<> CustomersScreen::_loadCustomers(bool refresh) {
    // With refresh true the provider starts again from page 1, as F5 and the reload after a save
    // both use.
    return m_customers->loadCustomers(refresh);
}

QCoro::Task<> CustomersScreen::_loadMoreCustomers() {
    return m_customers->loadMoreCustomers();
}

void CustomersScreen::_announceLoadFailure(const QString& error) {
    // A hidden screen does not pop up error messages; its empty state still records the error.
    if (isStillShown(this))
        showErrorMessage(this, QStringLiteral("Erro ao carregar clientes: ") + error);
}

void CustomersScreen::_onScroll(int position, int maximum) {
    // Example: maximum 3000 and position 2820, which is at least 3000 − 200, so the next page is
    // requested. The isLoading guard stops the stream of scroll events from starting parallel
    // loads.
    if (position >= maximum - kLoadMoreDistance && !m_customers->isLoading() &&
        m_customers->hasMore())
        startDetached(_loadMoreCustomers(), kTag);
}

void CustomersScreen::_onSearchChanged(const QString& text) {
    // Text changes go through search(), while filter and sort choices go through setFilter(). All
    // three use the same current values.
    _searchQuery = text.toLower();
    m_customers->search(customerFilter(_searchQuery, _filterStatus, _sortBy));
}

void CustomersScreen::_filterCustomers() {
    m_customers->setFilter(customerFilter(_searchQuery, _filterStatus, _sortBy));
}

// Stores the choice, then rebuilds the whole filter with it, so search text and sort carry over.
void CustomersScreen::_setFilter(const QString& status) {
    _filterStatus = status;
    _filterCustomers();
}

void CustomersScreen::_setSort(const QString& sort) {
    _sortBy = sort;
    _filterCustomers();
}
