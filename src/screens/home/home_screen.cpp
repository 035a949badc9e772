/*
 * The main window: a header with section tabs above a stack of section pages, plus a floating add
 * button. Only sections the signed-in user is permitted to see get tabs, and indexes count among
 * those. rebuild recomputes the tabs, title, header actions and button from _currentIndex,
 * building only the shown page; the rest are built one per turn after the first frame. In the
 * stock section, the stock page's inner tab decides the header actions and what the button adds.
 * Its handlers run as coroutines that recheck this screen with a QPointer after each await.
 */
#include "screens/home/home_screen.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmapCache>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/font_cache.h"
#include "platform/ui/window_shell.h"
#include "providers/auth_provider.h"
#include "providers/change_notifier.h"
#include "providers/provider_registry.h"
#include "providers/sales_provider.h"
#include "screens/common/page_context.h"
#include "screens/common/page_key.h"
#include "screens/financial/financial_dashboard_model.h"
#include "screens/home/floating_action_button.h"
#include "screens/home/open_cart_question.h"
#include "screens/products/inventory_actions.h"
#include "screens/products/products_screen_state.h"
#include "services/reply_worker.h"
#include "utils/detached_task.h"
#include "utils/outcome.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/navigator.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/windows_custom_header.h"
#include "widgets/theme/app_theme.h"

namespace {

// Permission keys of the stock and financial sections, compared when choosing header actions and
// the floating button.
const QString kProducts = QStringLiteral("produtos");
const QString kFinancial = QStringLiteral("financeiro");

// The outcome of a task that has already ended: rethrows its failure.
void awaitReadyTask(QCoro::Task<> task) {
    std::exception_ptr failure;
    // Wraps the task in a coroutine that catches its failure into `failure`. Since the task has
    // already ended, the co_await does not suspend, so the wrapper has run to its end before check
    // returns.
    auto check = [](QCoro::Task<> t, std::exception_ptr& out) -> QCoro::Task<> {
        try {
            co_await t;
        } catch (...) {
            out = std::current_exception();
        }
    };
    auto done = check(std::move(task), failure);  // finishes at once: nothing to wait for
    Q_UNUSED(done);
    // Rethrown here so that a caller such as attemptNow in _exportToExcel sees the task's own
    // exception.
    if (failure) std::rethrow_exception(failure);
}

// Runs the task without waiting for it. A failure is logged with a prefix naming the operation,
// e.g. "[HOME_SCREEN] Falha em loadDashboard :".
void detach(QCoro::Task<> task, const QString& what) {
    runDetached(std::move(task),
                QStringLiteral("❌ [HOME_SCREEN] Falha em ") + what + QStringLiteral(" :"));
}

}  // namespace

// Uses HomeSections::defaults() for the section builders, models and inventory.
HomeScreen::HomeScreen(int initialIndex, QWidget* parent)
    : HomeScreen(initialIndex, HomeSections::defaults(), parent) {}

HomeScreen::HomeScreen(int initialIndex, HomeSections sections, QWidget* parent)
    : QWidget(parent),
      m_sections(std::move(sections)),
      m_initialIndex(initialIndex),
      m_header(new WindowsCustomHeader(this)),
      m_stack(new QStackedWidget(this)),
      m_fab(new FloatingActionButton(this)) {
    setObjectName(QStringLiteral("homeScreen"));
    // The cart is lost when the window closes: closing asks while it holds items.
    new OpenCartQuestion(this);
    setAttribute(Qt::WA_StyledBackground);
    setVariant(this, Variant::Tinted);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_stack, 1);
    m_stack->setObjectName(QStringLiteral("homeSections"));
    // A tab click gives the index among allowed sections to _onTabSelected.
    connect(m_header, &WindowsCustomHeader::tabSelected, this, &HomeScreen::_onTabSelected);
    // Kept hidden until _updateFloatingButton picks a mode in the stock section.
    m_fab->hide();
    connect(m_fab, &QAbstractButton::clicked, this, &HomeScreen::_onFloatingButtonPressed);

    // A guarded pointer, because the callback is handed to the stock page and may run after this
    // screen is gone.
    QPointer<HomeScreen> self(this);
    // The stock page calls this whenever its inner tab changes, so the
    // header's actions and the floating button follow it.
    auto onInnerTabChanged = [self] {
        // Rebuilding reads the stock page's new inner tab to pick the header actions and the
        // floating button.
        if (self && isStillShown(self)) self->rebuild();
    };
    const HomeSections& s = m_sections;
    // Five sections in tab order. Each holds an icon, a label, a page builder and the permission
    // key that both filters it and names it. The stock entry wraps its builder so that the page
    // receives onInnerTabChanged.
    _navigationItems = {
        {QStringLiteral("point_of_sale"), QStringLiteral("Vendas"), s.sales,
         QStringLiteral("vendas")},
        {QStringLiteral("inventory_2"), QStringLiteral("Estoque"),
         [products = s.products, onInnerTabChanged](QWidget* parent) {
             return products(onInnerTabChanged, parent);
         },
         kProducts},
        {QStringLiteral("people"), QStringLiteral("Clientes"), s.customers,
         QStringLiteral("clientes")},
        {QStringLiteral("account_balance_wallet"), QStringLiteral("Financeiro"), s.financial,
         kFinancial},
        {QStringLiteral("settings"), QStringLiteral("Configurações"), s.settings,
         QStringLiteral("configuracoes")},
    };
    // The section asked for is current before the window first shows. Set on
    // a later turn instead, it would undo a section the user had already
    // chosen in between: that turn waits behind whatever else is queued.
    if (const int n = int(_allowedItems().size()); n > 0)
        _currentIndex = std::clamp(m_initialIndex, 0, n - 1);
    // The first build creates only the current section's page; the others wait for the first
    // frame.
    rebuild();
    // The "Vendas" title follows store-credit mode; only its change redraws it.
    connect(provider<SalesProvider>(), &ChangeNotifier::changed, this, [this] {
        // Redraws only when the shown title is the sales one and store-credit mode now differs
        // from how it was drawn. For example, "Vendas" drawn with m_titleFiado false becomes
        // "Venda Fiada" once the mode turns on.
        if (m_titleKey != u"vendas" || provider<SalesProvider>()->isFiadoMode() == m_titleFiado)
            return;
        // Only the key of the shown title is kept, so its label is looked up again here.
        for (const NavigationItem& item : std::as_const(_navigationItems))
            if (item.permissionKey == m_titleKey) _setSectionTitle(item.permissionKey, item.label);
    });
}

HomeScreen::~HomeScreen() {
    // The sections' lists, pictures and pages are freed as this goes, after
    // this body: what they held goes back to the system from the event loop,
    // once they are all gone (a session ended).
    // The style's cached drawings (buttons, frames, gradients of every size
    // the session showed) go too: the login page needs few of them.
    // So do the fonts of every size and weight it drew, once nothing of it
    // is left to draw: the login page loads again the few it shows. This
    // screen goes whichever way the session ends: its end is told from here.
    QPixmapCache::clear();
    // Queued on the application rather than on this widget, so it still runs after this object is
    // gone. It is skipped when no application exists.
    if (QCoreApplication* app = QCoreApplication::instance())
        QTimer::singleShot(0, app, [] {
            releaseFontCaches();
            ReplyWorker::endSession();
        });
}

// Pointers into _navigationItems, in tab order, for the sections the user's permissions allow.
// Header indexes and _currentIndex count in this list, not in the full one.
QList<const NavigationItem*> HomeScreen::_allowedItems() const {
    const AuthProvider* auth = provider<AuthProvider>();
    QList<const NavigationItem*> allowed;
    for (const NavigationItem& item : _navigationItems)
        if (auth->hasPermission(item.permissionKey)) allowed.append(&item);
    return allowed;
}

QWidget* HomeScreen::currentPage() const {
    return m_stack->currentWidget();
}

// Null while the button has no mode, even though the widget itself exists.
FloatingActionButton* HomeScreen::floatingActionButton() const {
    return m_fabMode == FabMode::None ? nullptr : m_fab;
}

// Rebuilds the header and the page stack from the allowed sections and _currentIndex. It runs from
// the constructor, after a tab choice, when the stock page's inner tab changes, and again on its
// own when the index is forced to 0.
void HomeScreen::rebuild() {
    const QList<const NavigationItem*> allowed = _allowedItems();
    const int n = int(allowed.size());

    // With no allowed section there are no tabs and the title is fixed. The lock page is built
    // once and reused on later rebuilds.
    if (n == 0) {
        m_header->setTabs({});
        m_header->setSelectedTabIndex(std::nullopt);
        m_header->setTitleText(QStringLiteral("Sem Permissões"));
        _setActions({});
        if (!m_noPermission) m_noPermission = _buildNoPermissionPage();
        _showPages({m_noPermission}, m_noPermission);
        _updateFloatingButton(false);
        return;
    }

    // An out-of-range index is clamped only for this pass. For example, _currentIndex 7 with 3
    // allowed sections shows section 2 and leaves _currentIndex at 7.
    int c = std::clamp(_currentIndex, 0, n - 1);
    // With a single section the shown index is 0. _currentIndex is set to 0 on the next turn and
    // rebuild runs again, so the stored index matches what is shown.
    if (n == 1) {
        c = 0;
        if (_currentIndex != 0) {
            QTimer::singleShot(0, this, [this] {
                _currentIndex = 0;
                rebuild();
            });
        }
    }

    // Each allowed section's page is created once and kept for the life of
    // the window: the one shown at once, the others after the first frame
    // (see _buildNextSection), or at once when one is chosen before that.
    QList<QWidget*> pages;
    QWidget* current = nullptr;
    for (int i = 0; i < n; ++i) {
        // _allowedItems hands out const pointers, but each built page is cached in its own item,
        // so the cast is needed to store it.
        auto& item = const_cast<NavigationItem&>(*allowed[i]);
        // Only the current section's page is built here; pages built earlier are kept and shown
        // again.
        if (!item.page && i == c) {
            item.page = item.screen ? item.screen(m_stack) : new QWidget(m_stack);
            item.page->setProperty("sectionKey", item.permissionKey);
        }
        // Sections without a page are left out, so the stack holds the built pages in section
        // order.
        if (item.page) pages.append(item.page);
        if (i == c) current = item.page;
    }
    _showPages(pages, current);
    // The background build is scheduled once. The flag stays set until _buildNextSection finds
    // nothing left to build.
    if (!m_sectionsScheduled && pages.size() < n) {
        m_sectionsScheduled = true;
        QPointer<HomeScreen> self(this);
        window_shell::afterFirstFrame(this, [self] {
            if (self) self->_buildNextSection();
        });
    }

    const NavigationItem* section = allowed[c];
    QList<NavigationTabItem> tabs;
    for (const NavigationItem* item : allowed)
        tabs.append({AppIcons::icon(item->icon, Qt::white, 24), item->label, item->permissionKey});
    m_header->setTabs(tabs);
    m_header->setSelectedTabIndex(c);
    _setSectionTitle(section->permissionKey, section->label);
    _setActions(_buildActions(section->permissionKey));
    // The button only shows in the stock section, and not when the index was clamped: e.g.
    // _currentIndex 4 with 3 sections gives 4 < 3, which is false.
    _updateFloatingButton(section->permissionKey == kProducts && _currentIndex < n);
}

// Builds the first allowed section still without a page, then queues itself for the next one. The
// new page goes in at the count of built sections before it. For example, with pages for sections
// 0 and 2, section 1 is inserted at index 1, between them.
void HomeScreen::_buildNextSection() {
    const QList<const NavigationItem*> allowed = _allowedItems();
    int at = 0;  // where the page goes among the built ones, in section order
    for (const NavigationItem* allowedItem : allowed) {
        auto& item = const_cast<NavigationItem&>(*allowedItem);
        if (item.page) {
            ++at;
            continue;
        }
        item.page = item.screen ? item.screen(m_stack) : new QWidget(m_stack);
        item.page->setProperty("sectionKey", item.permissionKey);
        m_stack->insertWidget(at, item.page);
        // One section per turn, each after a frame: the window stays live
        // while the rest are built.
        window_shell::nextTurn(this, [this] { _buildNextSection(); });
        return;
    }
    // Nothing left to build: clearing the flag lets a later rebuild with unbuilt sections schedule
    // again.
    m_sectionsScheduled = false;
}

void HomeScreen::_setActions(const QList<QWidget*>& actions) {
    m_header->setActions(actions);
}

// Records which title is shown and whether it was drawn in store-credit form. The SalesProvider
// handler in the constructor compares against these to decide on a redraw.
void HomeScreen::_setSectionTitle(const QString& key, const QString& label) {
    m_titleKey = key;
    m_titleFiado = key == u"vendas" && provider<SalesProvider>()->isFiadoMode();
    if (!m_titleFiado) {
        m_header->setTitleText(label);
        return;
    }
    // In store-credit mode the title is a widget rather than text: a card icon, "Venda " in white
    // and "Fiada" in the danger colour.
    auto* title = new QWidget;
    title->setObjectName(QStringLiteral("headerFiadoTitle"));
    auto* row = new QHBoxLayout(title);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* icon = new QLabel(title);
    icon->setPixmap(
        AppIcons::pixmap(QStringLiteral("credit_card"), Qt::white, 20, devicePixelRatioF()));
    row->addWidget(icon);
    const QString style = QStringLiteral("font-size: 16px; font-weight: 600; color: %1;");
    auto* sale = new QLabel(QStringLiteral("Venda "), title);
    sale->setTextFormat(Qt::PlainText);
    sale->setStyleSheet(style.arg(QStringLiteral("white")));
    auto* fiado = new QLabel(QStringLiteral("Fiada"), title);
    fiado->setObjectName(QStringLiteral("headerFiadoWord"));
    fiado->setTextFormat(Qt::PlainText);
    fiado->setStyleSheet(style.arg(AppTheme::danger.name()));
    row->addWidget(sale);
    row->addWidget(fiado);
    m_header->setTitle(title);
}

// The stack is rebuilt only when its widgets differ from `pages` in content or order. Removed
// pages are hidden, not deleted, and stay cached in their items for later rebuilds.
void HomeScreen::_showPages(const QList<QWidget*>& pages, QWidget* current) {
    QList<QWidget*> inStack;
    for (int i = 0; i < m_stack->count(); ++i) inStack.append(m_stack->widget(i));
    if (inStack != pages) {
        for (QWidget* page : std::as_const(inStack)) {
            m_stack->removeWidget(page);
            page->hide();
        }
        for (QWidget* page : pages) m_stack->addWidget(page);
    }
    m_stack->setCurrentWidget(current);
}

// Built without a parent; _showPages adds it to the stack.
QWidget* HomeScreen::_buildNoPermissionPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("noPermissionPage"));
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    auto* icon = new QLabel(page);
    icon->setPixmap(
        AppIcons::pixmap(QStringLiteral("lock"), AppTheme::textHint, 64, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    column->addSpacing(16);
    auto* title = new QLabel(QStringLiteral("Sem Permissões de Acesso"), page);
    title->setObjectName(QStringLiteral("noPermissionTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(
        QStringLiteral("color: " QSS_TEXT_HINT "; font-size: 20px; font-weight: 700;"));
    column->addWidget(title);
    column->addSpacing(8);
    auto* text = new QLabel(
        QStringLiteral("Entre em contato com o administrador\npara solicitar acesso ao sistema."),
        page);
    text->setObjectName(QStringLiteral("noPermissionText"));
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color: " QSS_TEXT_HINT "; font-size: 16px;"));
    column->addWidget(text);
    column->addStretch(1);
    return page;
}

// Header actions for a section key: one refresh button for the financial section, filters, refresh
// and export for stock, and none for the others.
QList<QWidget*> HomeScreen::_buildActions(const QString& key) {
    if (key == kFinancial) {
        auto* refresh = new HeaderActionButton(QStringLiteral("refresh"),
                                               QStringLiteral("Atualizar Dashboard"));
        refresh->setObjectName(QStringLiteral("refreshDashboardAction"));
        // The model is optional; without it the refresh button only shows the snack bar.
        FinancialDashboardModel* model =
            m_sections.financialModel ? m_sections.financialModel() : nullptr;
        if (model) {
            // The busy state follows the model's loading flag. The connection belongs to the
            // button, so it ends when the button is destroyed.
            refresh->setBusy(model->isLoading());
            connect(model->notifier(), &ChangeNotifier::changed, refresh,
                    [refresh, model] { refresh->setBusy(model->isLoading()); });
        }
        connect(refresh, &HeaderActionButton::clicked, this, [this, model] {
            // loadDashboard(true) runs detached, so the snack bar shows at once, before the load
            // ends.
            if (model) detach(model->loadDashboard(true), QStringLiteral("loadDashboard"));
            showSnackBar(this, QStringLiteral("Atualizando dashboard financeiro..."),
                         AppTheme::primary, 2000);
        });
        return {refresh};
    }
    if (key == kProducts) {
        auto* filters =
            new HeaderActionButton(QStringLiteral("filter_list"), QStringLiteral("Filtros"));
        filters->setObjectName(QStringLiteral("filtersAction"));
        connect(filters, &HeaderActionButton::clicked, this, &HomeScreen::_openFilters);

        auto* refresh =
            new HeaderActionButton(QStringLiteral("refresh"), QStringLiteral("Atualizar"));
        refresh->setObjectName(QStringLiteral("refreshStockAction"));
        connect(refresh, &HeaderActionButton::clicked, this, [this] {
            auto task = _refreshStock();
            Q_UNUSED(task);
        });

        auto* exportButton = new HeaderActionButton(QStringLiteral("download"),
                                                    QStringLiteral("Exportar para Excel"));
        exportButton->setObjectName(QStringLiteral("exportAction"));
        // Read when the window is built: the stock page rebuilds it as it changes.
        ProductsScreenState* state = productsScreenKey().currentState();
        // With no stock page state yet, export is disabled; while an export is running, the button
        // shows as busy.
        if (!state)
            exportButton->setEnabled(false);
        else if (state->isExporting())
            exportButton->setBusy(true);
        connect(exportButton, &HeaderActionButton::clicked, this, &HomeScreen::_exportToExcel);
        return {filters, refresh, exportButton};
    }
    return {};
}

// Ignored once this screen is no longer shown. After rebuilding, choosing the stock tab also asks
// the inventory to reload products; the log line is written even when there is no inventory.
void HomeScreen::_onTabSelected(int index) {
    if (!isStillShown(this)) return;
    _currentIndex = index;
    rebuild();
    const QList<const NavigationItem*> allowed = _allowedItems();
    if (index >= 0 && index < allowed.size() && allowed[index]->permissionKey == kProducts) {
        if (InventoryActions* inventory = m_sections.inventory ? m_sections.inventory() : nullptr)
            inventory->reloadProducts();
        qDebug().noquote() << "🔄 [HOME_SCREEN] Recarregando produtos ao acessar estoque";
    }
}

// The mode follows the stock page's inner tab. Products, categories and grids each get their own
// add, and movements get none. A missing state, an unknown tab, or a throw from currentTabIndex
// falls back to the generic add product.
void HomeScreen::_updateFloatingButton(bool stockSection) {
    m_fabMode = FabMode::None;
    if (stockSection) {
        m_fabMode = FabMode::Fallback;
        if (ProductsScreenState* state = productsScreenKey().currentState()) {
            try {
                switch (state->currentTabIndex()) {
                    case int(StockTab::Products):
                        m_fabMode = FabMode::AddProduct;
                        break;
                    case int(StockTab::Categories):
                        m_fabMode = FabMode::AddCategory;
                        break;
                    case int(StockTab::Grids):
                        m_fabMode = FabMode::AddGrid;
                        break;
                    case int(StockTab::Movements):
                        m_fabMode = FabMode::None;
                        break;
                    default:
                        break;
                }
            } catch (...) {
                m_fabMode = FabMode::Fallback;
            }
        }
    }
    switch (m_fabMode) {
        case FabMode::None:
            m_fab->hide();
            return;
        case FabMode::AddCategory:
            m_fab->setIconName(QStringLiteral("category"));
            m_fab->setToolTip(QStringLiteral("Adicionar Categoria"));
            break;
        case FabMode::AddGrid:
            m_fab->setIconName(QStringLiteral("grid_on"));
            m_fab->setToolTip(QStringLiteral("Adicionar Grade"));
            break;
        case FabMode::AddProduct:
        case FabMode::Fallback:
            m_fab->setIconName(QStringLiteral("add"));
            m_fab->setToolTip(QStringLiteral("Adicionar Produto"));
            break;
    }
    // The accessible name repeats the tooltip, so the button's purpose is also exposed to
    // assistive tools.
    m_fab->setAccessibleName(m_fab->toolTip());
    // Placed before it is shown; raise keeps it above the stack of section pages.
    _placeFloatingButton();
    m_fab->show();
    m_fab->raise();
}

// For example, a 1024×768 window puts the button at (1024−16−56−4, 768−16−56−2) = (948, 694). The
// circle drawn at (4, 2) inside it then ends at 1008 and 752, which is 16 from each edge.
void HomeScreen::_placeFloatingButton() {
    // The circle sits 16 from the edges; the button's margin holds its shadow.
    m_fab->move(width() - FloatingActionButton::kMargin - FloatingActionButton::kSize - 4,
                height() - FloatingActionButton::kMargin - FloatingActionButton::kSize - 2);
}

// Keeps the button in the corner as the window changes size.
void HomeScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _placeFloatingButton();
}

// Acts on the mode set by the last _updateFloatingButton. None of the adds is awaited here.
void HomeScreen::_onFloatingButtonPressed() {
    switch (m_fabMode) {
        case FabMode::None:
            return;
        case FabMode::AddProduct:
            if (ProductsScreenState* state = productsScreenKey().currentState())
                detach(state->openAddProductForm(), QStringLiteral("openAddProductForm"));
            return;
        case FabMode::AddCategory: {
            auto task = _addCategory();
            Q_UNUSED(task);
            return;
        }
        case FabMode::AddGrid: {
            auto task = _addGrid();
            Q_UNUSED(task);
            return;
        }
        case FabMode::Fallback: {
            auto task = _addProductFallback();
            Q_UNUSED(task);
            return;
        }
    }
}

// Categories reload only when the panel reports a save (true) and this screen is still shown. A
// form that was left (none) or a false result changes nothing.
QCoro::Task<> HomeScreen::_addCategory() {
    InventoryActions* inventory = m_sections.inventory ? m_sections.inventory() : nullptr;
    if (!inventory) co_return;
    QPointer<HomeScreen> self(this);
    const std::optional<bool> saved = co_await inventory->showCategoryAddSidebar(this);
    if (saved == true && isStillShown(self)) co_await inventory->loadCategories();
}

// Same as _addCategory, but for grids: reloads them only after a reported save while this screen
// is still shown.
QCoro::Task<> HomeScreen::_addGrid() {
    InventoryActions* inventory = m_sections.inventory ? m_sections.inventory() : nullptr;
    if (!inventory) co_return;
    QPointer<HomeScreen> self(this);
    const std::optional<bool> saved = co_await inventory->showGridAddSidebar(this);
    if (saved == true && isStillShown(self)) co_await inventory->loadGrids();
}

// Used when no state existed when the button was drawn. If there is still none, it opens the
// add-product route instead and shows a success snack bar when that returns true.
QCoro::Task<> HomeScreen::_addProductFallback() {
    // The stock page may have been built since the button was drawn.
    if (ProductsScreenState* state = productsScreenKey().currentState()) {
        detach(state->openAddProductForm(), QStringLiteral("openAddProductForm"));
        co_return;
    }
    Navigator* navigator = navigatorOf(this);
    if (!navigator) co_return;
    QPointer<HomeScreen> self(this);
    const QString route = QStringLiteral("/product/add");
    const QVariant saved = co_await navigator->pushNamed(route);
    if (saved == QVariant(true) && isStillShown(self))
        showSnackBar(this, QStringLiteral("Produto criado com sucesso!"), AppTheme::primary, 4000);
}

// The movements tab gets its own filter sheet; every other tab gets the stock filter sheet.
// Nothing happens without a stock page state or an inventory.
void HomeScreen::_openFilters() {
    ProductsScreenState* state = productsScreenKey().currentState();
    InventoryActions* inventory = m_sections.inventory ? m_sections.inventory() : nullptr;
    if (!state || !inventory) return;
    if (state->currentTabIndex() == int(StockTab::Movements))
        inventory->showMovementFilterSheet(this);
    else
        inventory->showStockFilterSheet(this);
}

// Picks the success message for the inner tab and stops on an unknown tab. The reload's failure
// ends in the error snack bar, whether it was thrown or returned as a message.
QCoro::Task<> HomeScreen::_refreshStock() {
    ProductsScreenState* state = productsScreenKey().currentState();
    InventoryActions* inventory = m_sections.inventory ? m_sections.inventory() : nullptr;
    if (!state || !inventory) co_return;
    const int tab = state->currentTabIndex();
    QString done;
    switch (tab) {
        case int(StockTab::Products):
            done = QStringLiteral("Estoque atualizado");
            break;
        case int(StockTab::Categories):
            done = QStringLiteral("Categorias atualizadas");
            break;
        case int(StockTab::Grids):
            done = QStringLiteral("Grades atualizadas");
            break;
        case int(StockTab::Movements):
            done = QStringLiteral("Movimentações atualizadas");
            break;
        default:
            co_return;
    }
    QPointer<HomeScreen> self(this);
    const Outcome<std::optional<QString>> reloaded = co_await attempt(inventory->reloadTab(tab));
    // The reload can outlast this screen, so nothing is shown once it is gone.
    if (!isStillShown(self)) co_return;
    const std::optional<QString> error = reloaded.ok() ? reloaded.value() : reloaded.error();
    // The models keep their failures to themselves; one that ended with an
    // error must not be reported as updated.
    if (error)
        showSnackBar(this, QStringLiteral("Erro ao atualizar: ") + *error, AppTheme::danger, 3000);
    else
        showSnackBar(this, done, AppTheme::success, 2000);
}

// The task is checked right after it is created. A ready one has already ended, so its failure is
// read in place; a running one is detached and reports for itself.
void HomeScreen::_exportToExcel() {
    ProductsScreenState* state = productsScreenKey().currentState();
    if (!state) return;
    QCoro::Task<> task = state->exportToExcel();
    // Only a call that fails at once is the window's to report; an export
    // under way reports its own outcome.
    if (task.isReady()) {
        // awaitReadyTask rethrows the task's stored exception, which attemptNow turns into a
        // failed outcome.
        const Outcome<void> exported = attemptNow([&] { awaitReadyTask(std::move(task)); });
        if (!exported.ok()) {
            qWarning().noquote() << "❌ [HOME_SCREEN] Erro ao exportar produtos:"
                                 << exported.error();
            showSnackBar(this, QStringLiteral("Erro ao exportar produtos"), AppTheme::danger, 4000);
        }
        return;
    }
    detach(std::move(task), QStringLiteral("exportToExcel"));
}
