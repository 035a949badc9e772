#include <qcoro/qcorotimer.h>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "hang_wait.h"
#include "platform/ui/window_shell.h"
#include "providers/change_notifier.h"
#include "providers/provider_registry.h"
#include "providers/sales_provider.h"
#include "screen_fixture.h"
#include "screens/common/page_key.h"
#include "screens/financial/financial_dashboard_model.h"
#include "screens/home/floating_action_button.h"
#include "screens/home/home_screen.h"
#include "screens/products/inventory_actions.h"
#include "screens/products/product_add_sidebar.h"
#include "screens/products/products_screen_state.h"
#include "services/api_service.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/modal_route.h"
#include "widgets/common/overlay_host.h"
#include "widgets/common/windows_custom_header.h"
#include "widgets/theme/app_theme.h"

using namespace screen_test;

namespace {

// The stock page as the main window sees it.
class FakeProductsPage : public QLabel, public ProductsScreenState {
public:
    // Keeps the callback the window passes to the stock factory, so selectTab can report an inner
    // tab change as the real page does; the object name "stockPage" is what tests compare with
    // currentPage()->objectName().
    explicit FakeProductsPage(std::function<void()> onInnerTabChanged)
        : QLabel(QStringLiteral("Estoque")), m_onInnerTabChanged(std::move(onInnerTabChanged)) {
        setObjectName(QStringLiteral("stockPage"));
    }

    // Inner tab returned by currentTabIndex: the test rows use 0 for products, 1 for categories, 2
    // for grids and 3 for stock movements.
    int tab = 0;
    bool exporting = false;
    // Makes exportToExcel throw before its first suspension; the window answers that with "Erro ao
    // exportar produtos".
    bool exportFails = false;
    // Makes exportToExcel suspend for 1 ms, set exportEnded, then throw; the test expects no
    // message from the window for this case.
    bool exportFailsLater = false;
    bool exportEnded = false;
    // Counts each call of openAddProductForm; floatingButton expects 1 only on inner tab 0.
    int addFormOpened = 0;
    int exports = 0;

    // Registers this object as both the page and its ProductsScreenState under productsScreenKey;
    // until this runs, the window has no state to forward stock actions to.
    void attach() { productsScreenKey().attach(this, this); }
    // Sets the tab before calling back, because the window reads currentTabIndex in response to
    // the call.
    void selectTab(int index) {
        tab = index;
        m_onInnerTabChanged();
    }

    int currentTabIndex() const override { return tab; }
    QCoro::Task<> openAddProductForm() override {
        ++addFormOpened;
        co_return;
    }
    bool isExporting() const override { return exporting; }
    // Counts the call before any failure, so exports is 1 even in the rows where the export fails.
    QCoro::Task<> exportToExcel() override {
        ++exports;
        if (exportFails) throw AppException(QStringLiteral("sem pasta Downloads"));
        if (exportFailsLater) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            exportEnded = true;
            throw AppException(QStringLiteral("disco cheio"));
        }
    }

private:
    std::function<void()> m_onInnerTabChanged;
};

// Records what the window asks of the inventory, and returns the values each test row sets.
class FakeInventory : public InventoryActions {
public:
    int productReloads = 0;
    QList<int> reloadedTabs;
    std::optional<QString> reloadError;
    bool reloadThrows = false;
    std::optional<bool> panelResult;
    QStringList calls;

    void reloadProducts() override { ++productReloads; }
    // Records the tab before it may throw, so reloadedTabs holds the tab even when the reload
    // fails; reloadError stands for an error message the model returns instead of throwing.
    QCoro::Task<std::optional<QString>> reloadTab(int tab) override {
        reloadedTabs.append(tab);
        if (reloadThrows) throw AppException(QStringLiteral("sem rede"));
        co_return reloadError;
    }
    // The result is what the window sees when the panel closes: the test rows show loadCategories
    // follows only a true result, not false or an empty optional.
    QCoro::Task<std::optional<bool>> showCategoryAddSidebar(QWidget*) override {
        calls << QStringLiteral("categoryPanel");
        co_return panelResult;
    }
    QCoro::Task<std::optional<bool>> showGridAddSidebar(QWidget*) override {
        calls << QStringLiteral("gridPanel");
        co_return panelResult;
    }
    QCoro::Task<> loadCategories() override {
        calls << QStringLiteral("loadCategories");
        co_return;
    }
    QCoro::Task<> loadGrids() override {
        calls << QStringLiteral("loadGrids");
        co_return;
    }
    void showStockFilterSheet(QWidget*) override { calls << QStringLiteral("stockFilter"); }
    void showMovementFilterSheet(QWidget*) override { calls << QStringLiteral("movementFilter"); }
};

// Financial model whose notifier is itself, so the window can connect to changed() and follow
// isLoading.
class FakeFinancialModel : public ChangeNotifier, public FinancialDashboardModel {
public:
    bool loading = false;
    QList<bool> loads;

    // Emits at once, so the refresh button's busy and enabled states can be checked right after
    // the call, without running the event loop.
    void setLoading(bool value) {
        loading = value;
        emit changed();
    }
    ChangeNotifier* notifier() override { return this; }
    bool isLoading() const override { return loading; }
    // Records the refresh flag of each call; a click on the header's refresh passes true.
    QCoro::Task<> loadDashboard(bool refresh) override {
        loads.append(refresh);
        co_return;
    }
};

// A main window over stand-in section pages that count their creation.
struct HomeFixture : ScreenFixture {
    FakeInventory inventory;
    FakeFinancialModel financial;
    // QPointer so the reference becomes null if the window deletes the stock page.
    QPointer<FakeProductsPage> stockPage;
    // Number of builds per page name; allowedSections expects 1 for each allowed tab and 0 for the
    // rest.
    QMap<QString, int> built;
    // Called as each section's page is made.
    std::function<void()> onBuilt = [] {};

    HomeSections sections() {
        HomeSections s;
        auto page = [this](const QString& name) {
            return [this, name](QWidget* parent) {
                ++built[name];
                onBuilt();
                QWidget* page = standIn(name);
                page->setParent(parent);
                return page;
            };
        };
        s.sales = page(QStringLiteral("salesPage"));
        s.customers = page(QStringLiteral("customersPage"));
        s.financial = page(QStringLiteral("financialPage"));
        s.settings = page(QStringLiteral("settingsPage"));
        s.products = [this](std::function<void()> onInnerTabChanged, QWidget* parent) {
            ++built[QStringLiteral("stockPage")];
            onBuilt();
            stockPage = new FakeProductsPage(std::move(onInnerTabChanged));
            stockPage->setParent(parent);
            return stockPage.data();
        };
        // Both return objects the fixture owns, so tests set their results and read their records
        // directly.
        s.inventory = [this]() -> InventoryActions* { return &inventory; };
        s.financialModel = [this]() -> FinancialDashboardModel* { return &financial; };
        return s;
    }

    // An empty userType leaves nobody signed in. After the one processEvents, only the sections
    // built so far exist; the rest follow on later turns, which is why tests wait with QTRY.
    HomeScreen* open(const QString& userType, int initialIndex = 0) {
        if (!userType.isEmpty()) auth()->setCurrentUser(userOfType(userType));
        auto* home = new HomeScreen(initialIndex, sections());
        show(home);
        QCoreApplication::processEvents();  // the first frame has passed
        return home;
    }

    // Detaches the stock page state, so the next test starts with no state registered.
    ~HomeFixture() { productsScreenKey().attach(nullptr, nullptr); }
};

// Reads labels from the header's tab list rather than from the tab widgets, so the order is the
// one the window chose.
QStringList tabLabels(HomeScreen* home) {
    QStringList labels;
    for (const NavigationTabItem& tab : home->header()->tabs()) labels << tab.label;
    return labels;
}

// Only visible tab widgets count, so a tab that isn't shown is never matched or clicked.
QWidget* tabWidget(HomeScreen* home, const QString& label) {
    for (QWidget* tab : home->header()->findChildren<QWidget*>(QStringLiteral("navigationTab")))
        if (tab->accessibleName() == label && tab->isVisible()) return tab;
    return nullptr;
}

void selectTab(HomeScreen* home, const QString& label) {
    // Without this turn, a tab strip that was just rebuilt would not show its new tabs yet, and
    // tabWidget would find nothing to click.
    QCoreApplication::processEvents();  // a rebuilt tab strip shows its tabs on the next turn
    QWidget* tab = tabWidget(home, label);
    QVERIFY2(tab, qPrintable(label));
    QTest::mouseClick(tab, Qt::LeftButton);
}

// First visible header button with that object name, or nullptr when none is shown.
HeaderActionButton* action(HomeScreen* home, const char* name) {
    for (auto* button :
         home->header()->findChildren<HeaderActionButton*>(QString::fromLatin1(name)))
        if (button->isVisible()) return button;
    return nullptr;
}

// Tooltips of the visible action buttons in child order; tabSelection relies on that order.
QStringList actionTips(HomeScreen* home) {
    QStringList tips;
    for (auto* button : home->header()->findChildren<HeaderActionButton*>())
        if (button->isVisible()) tips << button->toolTip();
    return tips;
}

// Empty when the floating button is missing or hidden, so a row with no button can expect an empty
// tip.
QString fabTip(HomeScreen* home) {
    FloatingActionButton* fab = home->floatingActionButton();
    return fab && fab->isVisible() ? fab->toolTip() : QString();
}

}  // namespace

class TestHomeScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setUpLook(); }

    // The position asked for counts within the allowed tabs; any value outside them ends up at a
    // valid tab.
    void allowedSections_data() {
        QTest::addColumn<QString>("userType");  // empty: nobody signed in
        QTest::addColumn<int>("initialIndex");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("page");
        QTest::newRow("owner") << "owner" << 0
                               << QStringList{"Vendas", "Estoque", "Clientes", "Financeiro",
                                              "Configurações"}
                               << 0 << "salesPage";
        QTest::newRow("seller opened on customers")
            << "seller" << 2 << QStringList{"Vendas", "Estoque", "Clientes", "Configurações"} << 2
            << "customersPage";
        // The cashier has two tabs, so position 4 becomes the last one, index 1, which is the
        // settings page.
        QTest::newRow("cashier, position 4 clamped to 1")
            << "cashier" << 4 << QStringList{"Vendas", "Configurações"} << 1 << "settingsPage";
        QTest::newRow("viewer sees settings only")
            << "viewer" << 4 << QStringList{"Configurações"} << 0 << "settingsPage";
        // The type match is case-sensitive: "Owner" is not "owner", and gets only settings, like
        // any type not known.
        QTest::newRow("unknown type")
            << "Owner" << 0 << QStringList{"Configurações"} << 0 << "settingsPage";
        // A negative position falls back to the first tab, the sales page.
        QTest::newRow("negative position")
            << "owner" << -3
            << QStringList{"Vendas", "Estoque", "Clientes", "Financeiro", "Configurações"} << 0
            << "salesPage";
    }
    void allowedSections() {
        QFETCH(QString, userType);
        QFETCH(int, initialIndex);
        QFETCH(QStringList, tabs);
        QFETCH(int, selected);
        QFETCH(QString, page);
        HomeFixture f;
        HomeScreen* home = f.open(userType, initialIndex);
        QCOMPARE(tabLabels(home), tabs);
        // Waited for, because the selected tab may only settle after a turn of the event loop.
        QTRY_COMPARE(home->header()->selectedTabIndex(), std::optional<int>(selected));
        QTRY_COMPARE(home->currentIndex(), selected);
        QCOMPARE(home->currentPage()->objectName(), page);
        // Every allowed section's page exists once the first frame is drawn
        // (the one shown at once, the others one per turn of the event loop
        // after it, so that signing in never holds the window up), once; the
        // others never.
        QTRY_COMPARE(home->findChild<QStackedWidget*>(QStringLiteral("homeSections"))->count(),
                     tabs.size());
        const QMap<QString, QString> pageOf{{"Vendas", "salesPage"},
                                            {"Estoque", "stockPage"},
                                            {"Clientes", "customersPage"},
                                            {"Financeiro", "financialPage"},
                                            {"Configurações", "settingsPage"}};
        for (auto it = pageOf.begin(); it != pageOf.end(); ++it)
            QCOMPARE(f.built.value(it.value()), tabs.contains(it.key()) ? 1 : 0);
        QCOMPARE(home->currentPage()->objectName(), page);
        // The no-permission page is never built while the user has at least one tab; the viewer
        // still has settings.
        QVERIFY(!home->findChild<QWidget*>(QStringLiteral("noPermissionPage")));
    }

    // The sections not shown are built one per turn of the event loop: a
    // chain of posted calls would run them all in one pass, ahead of the
    // window's repaint and its timers, and freeze the window until the
    // last one was built.
    void sectionsAreBuiltOnePerTurn() {
        HomeFixture f;
        int turns = 0;
        // A zero-interval timer fires once per turn of the event loop, so turns counts the turns
        // that have passed.
        QTimer ticker;
        ticker.setInterval(0);
        connect(&ticker, &QTimer::timeout, &ticker, [&turns] { ++turns; });
        ticker.start();
        QList<int> builtAt;
        // Records the turn on which each section's page was built.
        f.onBuilt = [&] { builtAt << turns; };
        HomeScreen* home = f.open(QStringLiteral("owner"));
        QTRY_COMPARE(home->findChild<QStackedWidget*>(QStringLiteral("homeSections"))->count(), 5);
        QCOMPARE(builtAt.size(), 5);
        // Strictly increasing turns mean no two sections were built on the same turn. For example,
        // turns 0, 1, 2, 3, 4 pass, while 0, 1, 1, 2, 3 fails.
        for (qsizetype i = 1; i < builtAt.size(); ++i)
            QVERIFY2(builtAt[i] > builtAt[i - 1], qPrintable(QDebug::toString(builtAt)));
    }

    // A tab chosen as soon as the window shows stays chosen: work queued
    // before the window was built (the page left behind, the sections still
    // to build) runs turns later and must not put the first section back.
    void aSectionChosenAtOnceStays() {
        HomeFixture f;
        f.auth()->setCurrentUser(userOfType(QStringLiteral("owner")));
        QObject earlier;
        QPointer<HomeScreen> home;
        bool clicked = false;
        // Queued before HomeScreen exists, so it runs ahead of every piece of work the window
        // queues later; the click lands once the window and its Estoque tab exist.
        window_shell::nextTurn(&earlier, [&] {
            QWidget* tab = home ? tabWidget(home, QStringLiteral("Estoque")) : nullptr;
            if (!tab) return;
            QTest::mouseClick(tab, Qt::LeftButton);
            clicked = true;
        });
        home = new HomeScreen(0, f.sections());
        f.show(home);
        QTRY_VERIFY(clicked);
        QCOMPARE(home->currentIndex(), 1);
        // Choosing "Estoque" reloads the products once.
        QCOMPARE(f.inventory.productReloads, 1);
        // Every turn queued since has run once the last section is built.
        QTRY_COMPARE(home->findChild<QStackedWidget*>(QStringLiteral("homeSections"))->count(), 5);
        // Runs whatever queued work is left after the last build, which must not move the
        // selection back to the first section.
        QCoreApplication::processEvents();
        QCOMPARE(home->currentIndex(), 1);
        QCOMPARE(home->header()->selectedTabIndex(), std::optional<int>(1));
        QCOMPARE(home->currentPage()->objectName(), QStringLiteral("stockPage"));
    }

    // The first frame already shows the section asked for: nothing changes
    // under the pointer after the window appears.
    void theSectionAskedForIsShownFromTheStart() {
        HomeFixture f;
        f.auth()->setCurrentUser(userOfType(QStringLiteral("owner")));
        auto* home = new HomeScreen(2, f.sections());
        // Checked before show, so the constructor itself has already chosen section 2 and its
        // page.
        QCOMPARE(home->currentIndex(), 2);
        QCOMPARE(home->currentPage()->objectName(), QStringLiteral("customersPage"));
        f.show(home);
        QCOMPARE(home->header()->selectedTabIndex(), std::optional<int>(2));
    }

    void nobodySignedInSeesTheNoPermissionPage() {
        HomeFixture f;
        // With nobody signed in, no tab is allowed, whatever the position asked for.
        HomeScreen* home = f.open(QString(), 2);
        QVERIFY(home->header()->tabs().isEmpty());
        auto* title = qobject_cast<QLabel*>(home->header()->title());
        QVERIFY(title && title->isVisible());
        QCOMPARE(title->text(), QStringLiteral("Sem Permissões"));
        QCOMPARE(home->currentPage()->objectName(), QStringLiteral("noPermissionPage"));
        QCOMPARE(
            home->currentPage()->findChild<QLabel*>(QStringLiteral("noPermissionTitle"))->text(),
            QStringLiteral("Sem Permissões de Acesso"));
        QCOMPARE(
            home->currentPage()->findChild<QLabel*>(QStringLiteral("noPermissionText"))->text(),
            QStringLiteral(
                "Entre em contato com o administrador\npara solicitar acesso ao sistema."));
        QVERIFY(actionTips(home).isEmpty());
        QCOMPARE(fabTip(home), QString());
        // No section factory ran at all.
        QVERIFY(f.built.isEmpty());
    }

    // Sections keep their pages; choosing "Estoque" reloads the products every time.
    void tabSelection() {
        HomeFixture f;
        HomeScreen* home = f.open(QStringLiteral("owner"));
        QWidget* sales = home->currentPage();
        selectTab(home, QStringLiteral("Estoque"));
        QCOMPARE(home->currentIndex(), 1);
        QCOMPARE(home->currentPage()->objectName(), QStringLiteral("stockPage"));
        // The first choice of "Estoque" reloads once; choosing it again while it is shown reloads
        // again, giving 2.
        QCOMPARE(f.inventory.productReloads, 1);
        QCOMPARE(actionTips(home), (QStringList{"Filtros", "Atualizar", "Exportar para Excel"}));
        selectTab(home, QStringLiteral("Estoque"));
        QCOMPARE(f.inventory.productReloads, 2);

        selectTab(home, QStringLiteral("Financeiro"));
        QCOMPARE(actionTips(home), QStringList{"Atualizar Dashboard"});
        QCOMPARE(fabTip(home), QString());
        selectTab(home, QStringLiteral("Vendas"));
        QVERIFY(actionTips(home).isEmpty());
        // Coming back to "Vendas" shows the same widget as before, so sections are kept, not
        // rebuilt.
        QCOMPARE(home->currentPage(), sales);
        QCOMPARE(f.inventory.productReloads, 2);
        // The stock page was built only once, despite being selected twice.
        QCOMPARE(f.built.value(QStringLiteral("stockPage")), 1);
    }

    // In store-credit mode the "Vendas" section is titled "Venda Fiada", "Fiada" in red.
    void salesTitleFollowsCreditMode() {
        HomeFixture f;
        HomeScreen* home = f.open(QStringLiteral("owner"));
        // The title is either a single label or a widget holding several labels; empty labels are
        // skipped, so "Venda Fiada" reads as two words.
        auto titleWords = [home] {
            QWidget* title = home->header()->title();
            if (auto* label = qobject_cast<QLabel*>(title)) return QStringList{label->text()};
            QStringList words;
            for (QLabel* label : title->findChildren<QLabel*>())
                if (!label->text().isEmpty()) words << label->text();
            return words;
        };
        QCOMPARE(titleWords(), QStringList{"Vendas"});
        SalesProvider* cart = provider<SalesProvider>();
        // The first map holds the customer's name and the second the available credit; with this
        // set, the sales title changes.
        cart->setFiadoMode({{QStringLiteral("name"), QStringLiteral("Ana")}},
                           {{QStringLiteral("available"), 100.0}});
        QCOMPARE(titleWords(), (QStringList{"Venda ", "Fiada"}));
        auto* fiado =
            home->header()->title()->findChild<QLabel*>(QStringLiteral("headerFiadoWord"));
        QVERIFY(fiado);
        // The red of "Fiada" is checked through its style sheet, which must carry the theme's
        // danger colour.
        QVERIFY(fiado->styleSheet().contains(AppTheme::danger.name()));
        selectTab(home, QStringLiteral("Estoque"));
        QCOMPARE(titleWords(), QStringList{"Estoque"});
        selectTab(home, QStringLiteral("Vendas"));
        QCOMPARE(titleWords(), (QStringList{"Venda ", "Fiada"}));
        // Leaving credit mode brings the plain "Vendas" title back at once.
        cart->clearFiadoMode();
        QCOMPARE(titleWords(), QStringList{"Vendas"});
    }

    void floatingButton_data() {
        QTest::addColumn<int>("innerTab");  // -1: the stock page has no state yet
        QTest::addColumn<QString>("tip");
        QTest::addColumn<std::optional<bool>>("panelResult");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("addForms");
        QTest::newRow("products") << 0 << "Adicionar Produto" << std::optional<bool>()
                                  << QStringList{} << 1;
        // A saved category panel is followed by a reload of the categories.
        QTest::newRow("categories, saved")
            << 1 << "Adicionar Categoria" << std::optional<bool>(true)
            << QStringList{"categoryPanel", "loadCategories"} << 0;
        // An empty result, the panel closed without saving, calls nothing more.
        QTest::newRow("categories, closed") << 1 << "Adicionar Categoria" << std::optional<bool>()
                                            << QStringList{"categoryPanel"} << 0;
        QTest::newRow("grids, saved") << 2 << "Adicionar Grade" << std::optional<bool>(true)
                                      << QStringList{"gridPanel", "loadGrids"} << 0;
        QTest::newRow("grids, not saved") << 2 << "Adicionar Grade" << std::optional<bool>(false)
                                          << QStringList{"gridPanel"} << 0;
        // The stock movements tab has no floating button, so its tip is empty.
        QTest::newRow("stock movements") << 3 << "" << std::optional<bool>() << QStringList{} << 0;
    }
    void floatingButton() {
        QFETCH(int, innerTab);
        QFETCH(QString, tip);
        QFETCH(std::optional<bool>, panelResult);
        QFETCH(QStringList, calls);
        QFETCH(int, addForms);
        HomeFixture f;
        f.inventory.panelResult = panelResult;
        HomeScreen* home = f.open(QStringLiteral("owner"), 1);
        QTRY_COMPARE(home->currentIndex(), 1);
        // Attached after the window opened on the stock section, so the window only now has the
        // page's state.
        f.stockPage->attach();
        // The stock page reports its inner tab; the window follows it.
        f.stockPage->selectTab(innerTab);
        QCOMPARE(fabTip(home), tip);
        // With no visible button there is nothing to click.
        if (tip.isEmpty()) return;
        QTest::mouseClick(home->floatingActionButton(), Qt::LeftButton);
        // Waited for, because the panel's result is awaited before any reload is called.
        QTRY_COMPARE(f.inventory.calls, calls);
        QCOMPARE(f.stockPage->addFormOpened, addForms);
    }

    // Before the stock page has a state the button still adds a product, on a page of its own.
    void fallbackAddButton_data() {
        QTest::addColumn<QVariant>("closedWith");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("saved") << QVariant(true) << QStringList{"Produto criado com sucesso!"};
        QTest::newRow("not saved") << QVariant(false) << QStringList{};
    }
    void fallbackAddButton() {
        QFETCH(QVariant, closedWith);
        QFETCH(QStringList, messages);
        HomeFixture f;
        HomeScreen* home = f.open(QStringLiteral("owner"), 1);
        QTRY_COMPARE(home->currentIndex(), 1);
        QCOMPARE(fabTip(home), QStringLiteral("Adicionar Produto"));
        // Without the page's state, the click pushes the "/product/add" route on the navigator.
        QTest::mouseClick(home->floatingActionButton(), Qt::LeftButton);
        QCOMPARE(f.currentPageName(), QStringLiteral("/product/add"));
        // Closing the route with true shows the success message; false shows none.
        f.navigator()->pop(closedWith);
        QTRY_COMPARE(f.messageTexts(), messages);
        if (!messages.isEmpty()) QCOMPARE(f.messages.first().colour, AppTheme::primary);

        // Once the stock page has its state, the same button opens its form.
        f.stockPage->attach();
        // With the state attached, the same click opens the page's own form and pushes no route,
        // so the depth stays 1.
        QTest::mouseClick(home->floatingActionButton(), Qt::LeftButton);
        QCOMPARE(f.stockPage->addFormOpened, 1);
        QCOMPARE(f.navigator()->depth(), 1);
    }

    void refreshStock_data() {
        QTest::addColumn<int>("innerTab");
        QTest::addColumn<std::optional<QString>>("modelError");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QColor>("colour");
        // The message colours the window uses: green for a success, red for an error.
        const QColor green(0x4C, 0xAF, 0x50);
        const QColor red(0xF4, 0x43, 0x36);
        const std::optional<QString> none;
        QTest::newRow("products") << 0 << none << false << "Estoque atualizado" << green;
        QTest::newRow("categories") << 1 << none << false << "Categorias atualizadas" << green;
        QTest::newRow("grids") << 2 << none << false << "Grades atualizadas" << green;
        QTest::newRow("movements") << 3 << none << false << "Movimentações atualizadas" << green;
        // An error returned by the model follows the "Erro ao atualizar: " prefix unchanged.
        QTest::newRow("reload ended with an error in its model")
            << 1 << std::optional<QString>("Erro ao carregar categorias: ApiException: Falha")
            << false << "Erro ao atualizar: Erro ao carregar categorias: ApiException: Falha"
            << red;
        // A thrown AppException("sem rede") is shown as "Erro ao atualizar: Exception: sem rede".
        QTest::newRow("reload failed")
            << 0 << none << true << "Erro ao atualizar: Exception: sem rede" << red;
    }
    void refreshStock() {
        QFETCH(int, innerTab);
        QFETCH(std::optional<QString>, modelError);
        QFETCH(bool, throws);
        QFETCH(QString, message);
        QFETCH(QColor, colour);
        HomeFixture f;
        f.inventory.reloadError = modelError;
        f.inventory.reloadThrows = throws;
        HomeScreen* home = f.open(QStringLiteral("owner"), 1);
        QTRY_COMPARE(home->currentIndex(), 1);
        f.stockPage->attach();
        f.stockPage->selectTab(innerTab);
        QTest::mouseClick(action(home, "refreshStockAction"), Qt::LeftButton);
        QTRY_COMPARE(f.messageTexts(), QStringList{message});
        QCOMPARE(f.messages.first().colour, colour);
        // Exactly one reload, of the inner tab the page reported.
        QCOMPARE(f.inventory.reloadedTabs, QList<int>{innerTab});
    }

    // Without the page's state, export is disabled, and clicks on filters and refresh do nothing
    // at all.
    void stockActionsNeedThePageState() {
        HomeFixture f;
        HomeScreen* home = f.open(QStringLiteral("owner"), 1);
        QTRY_COMPARE(home->currentIndex(), 1);
        QVERIFY(!action(home, "exportAction")->isEnabled());
        QTest::mouseClick(action(home, "filtersAction"), Qt::LeftButton);
        QTest::mouseClick(action(home, "refreshStockAction"), Qt::LeftButton);
        // Lets any queued work run before checking that nothing was called and no message was
        // shown.
        QCoreApplication::processEvents();
        QVERIFY(f.inventory.calls.isEmpty());
        QVERIFY(f.inventory.reloadedTabs.isEmpty());
        QVERIFY(f.messages.isEmpty());
    }

    void filters_data() {
        QTest::addColumn<int>("innerTab");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("products") << 0 << "stockFilter";
        // Grids use the same stock filter sheet as products; only stock movements have their own.
        QTest::newRow("grids") << 2 << "stockFilter";
        QTest::newRow("stock movements") << 3 << "movementFilter";
    }
    void filters() {
        QFETCH(int, innerTab);
        QFETCH(QString, sheet);
        HomeFixture f;
        HomeScreen* home = f.open(QStringLiteral("owner"), 1);
        QTRY_COMPARE(home->currentIndex(), 1);
        f.stockPage->attach();
        f.stockPage->selectTab(innerTab);
        QTest::mouseClick(action(home, "filtersAction"), Qt::LeftButton);
        QCOMPARE(f.inventory.calls, QStringList{sheet});
    }

    void exportToExcel_data() {
        QTest::addColumn<bool>("exporting");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("failsLater");
        QTest::addColumn<int>("exports");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("starts the export") << false << false << false << 1 << QStringList{};
        QTest::newRow("export cannot start")
            << false << true << false << 1 << QStringList{"Erro ao exportar produtos"};
        // A failure of an export under way is the stock page's to report.
        QTest::newRow("fails later") << false << false << true << 1 << QStringList{};
        // While an export runs, the button is busy and disabled, and a click starts nothing.
        QTest::newRow("busy while one runs") << true << false << false << 0 << QStringList{};
    }
    void exportToExcel() {
        QFETCH(bool, exporting);
        QFETCH(bool, fails);
        QFETCH(bool, failsLater);
        QFETCH(int, exports);
        QFETCH(QStringList, messages);
        HomeFixture f;
        HomeScreen* home = f.open(QStringLiteral("owner"), 1);
        QTRY_COMPARE(home->currentIndex(), 1);
        f.stockPage->attach();
        f.stockPage->exporting = exporting;
        f.stockPage->exportFails = fails;
        f.stockPage->exportFailsLater = failsLater;
        // The flags are set before this call, whose callback is where the window reads the page's
        // state anew; the button is checked right after.
        f.stockPage->selectTab(0);
        HeaderActionButton* button = action(home, "exportAction");
        QCOMPARE(button->isBusy(), exporting);
        QCOMPARE(button->isEnabled(), !exporting);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(f.stockPage->exports, exports);
        if (failsLater) {
            QTRY_VERIFY(f.stockPage->exportEnded);
            // Gives any message the failure might ask for time to arrive, so the empty list that
            // follows is a real check.
            QCoreApplication::processEvents();  // where a message would be asked for
        }
        QTRY_COMPARE(f.messageTexts(), messages);
        if (!messages.isEmpty()) QCOMPARE(f.messages.first().colour, QColor(0xF4, 0x43, 0x36));
    }

    void dashboardRefresh() {
        HomeFixture f;
        HomeScreen* home = f.open(QStringLiteral("owner"), 3);
        QTRY_COMPARE(home->currentIndex(), 3);
        // Section 3 is the financial one, whose header has the dashboard refresh.
        HeaderActionButton* refresh = action(home, "refreshDashboardAction");
        QVERIFY(!refresh->isBusy());
        // While the model loads, the button is busy and cannot be clicked.
        f.financial.setLoading(true);
        QVERIFY(refresh->isBusy());
        QVERIFY(!refresh->isEnabled());
        f.financial.setLoading(false);
        QTest::mouseClick(refresh, Qt::LeftButton);
        // A click asks for a forced reload, and shows an info message in the primary colour.
        QCOMPARE(f.financial.loads, QList<bool>{true});
        QCOMPARE(f.messageTexts(), QStringList{"Atualizando dashboard financeiro..."});
        QCOMPARE(f.messages.first().colour, AppTheme::primary);
    }

    // The settings section signs out: the session is gone and the login page opens.
    void signOutFromTheSettingsSection() {
        ScreenFixture f;
        f.session.backend.on("POST", QStringLiteral("simple_auth.php"), signedIn());
        // A real sign-in through the fake backend, so there is a stored session for the sign-out
        // to remove.
        awaitTask(f.auth()->login(QStringLiteral("dona@loja.com"), QStringLiteral("segredo1")));
        // A setting that is not part of the session, to check that the sign-out leaves it in
        // place.
        f.session.store().setBool(QStringLiteral("sound_enabled"), true);
        auto* home = new HomeScreen(4);
        f.show(home);
        f.window->activateWindow();
        // The window must be active for the focus checks below to mean anything.
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        QTRY_COMPARE(home->currentIndex(), 4);
        QTest::mouseClick(
            home->currentPage()->findChild<QWidget*>(QStringLiteral("settingsNavLogout")),
            Qt::LeftButton);
        ModalRoute* sheet = f.window->overlayHost()->topRoute();
        QVERIFY(sheet);
        QTest::mouseClick(
            sheet->findChild<QPushButton*>(QStringLiteral("confirmationConfirmButton")),
            Qt::LeftButton);
        QTRY_COMPARE(f.currentPageName(), QStringLiteral("loginScreen"));
        QCOMPARE(f.navigator()->depth(), 1);
        // The keyboard is the login form's, e-mail first: keys sent to the
        // window, as the window system sends them, land there.
        auto* email =
            f.navigator()->currentPage()->findChild<CustomTextField*>(QStringLiteral("emailField"));
        QVERIFY(email);
        QTRY_COMPARE(QApplication::focusWidget(), email->editor());
        // Focus must stay on the e-mail field after the sheet's overlay is gone as well.
        QTRY_VERIFY(f.window->overlayHost()->routes().isEmpty());
        QCOMPARE(QApplication::focusWidget(), email->editor());
        // Sent to the window handle rather than the widget, so the key goes where focus really is.
        QTest::keyClick(f.window->windowHandle(), Qt::Key_A);
        QCOMPARE(email->text(), QStringLiteral("a"));
        // The user, the API token, the stored user id and the saved credential all go, while
        // sound_enabled stays.
        QVERIFY(!f.auth()->user());
        QVERIFY(!ApiService::authToken());
        QVERIFY(!f.session.store().contains(QStringLiteral("user_id")));
        QVERIFY(!f.session.credentials->entries.contains(QStringLiteral("auth_token")));
        QVERIFY(f.session.store().contains(QStringLiteral("sound_enabled")));
    }

    // The "Novo Produto" panel was drawn over the title bar's minimise,
    // maximise and close: side panels stay below the title bar.
    void sidePanelsLeaveTheWindowButtonsInSight_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
        // The smallest window size.
        QTest::newRow("900x600") << QSize(900, 600);
    }
    void sidePanelsLeaveTheWindowButtonsInSight() {
        QFETCH(QSize, size);
        HomeFixture f;
        f.auth()->setCurrentUser(userOfType(QStringLiteral("owner")));
        // Uses the real section pages and the real product add panel.
        auto* home = new HomeScreen(1);  // the program's own section pages
        f.show(home);
        f.window->resize(size);
        QTRY_COMPARE(home->currentIndex(), 1);
        // The task is awaited only after the panel closes, so the coroutine ends within the test.
        auto opened = showProductAddSidebar(home);
        ModalRoute* panel = f.window->overlayHost()->topRoute();
        QVERIFY(panel);
        // Progress 1.0 means the opening animation is over and the panel's geometry is final.
        QTRY_COMPARE(panel->progress(), 1.0);
        // Both rectangles are mapped into window coordinates, so they can be compared directly.
        const QRect surface(panel->surface()->mapTo(f.window.get(), QPoint(0, 0)),
                            panel->surface()->size());
        int buttons = 0;
        for (const char* name : {"minimizeButton", "maximizeButton", "closeButton"}) {
            for (QWidget* button :
                 home->header()->findChildren<QWidget*>(QString::fromLatin1(name))) {
                if (!button->isVisible()) continue;
                ++buttons;
                const QRect box(button->mapTo(f.window.get(), QPoint(0, 0)), button->size());
                QVERIFY2(!surface.intersects(box), name);
            }
        }
        // Exactly three window buttons are visible, so none of the checks was skipped.
        QCOMPARE(buttons, 3);
        snapshot(f.window.get(),
                 QStringLiteral("product_panel_%1x%2").arg(size.width()).arg(size.height()));
        panel->close();
        awaitTask(std::move(opened));
    }

    // The main window at the opening size and at the smallest window: the
    // tabs stay in the title bar, left of the section's actions.
    void rendering_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("userType");
        QTest::addColumn<int>("section");
        QTest::newRow("opening size, stock") << QSize(1280, 800) << "owner" << 1;
        QTest::newRow("minimum size, stock") << QSize(900, 600) << "owner" << 1;
        QTest::newRow("minimum size, financial") << QSize(900, 600) << "owner" << 3;
        QTest::newRow("minimum size, settings") << QSize(900, 600) << "owner" << 4;
        // With no user type, nobody is signed in and the no-permission page shows.
        QTest::newRow("minimum size, no rights") << QSize(900, 600) << "" << 0;
    }
    void rendering() {
        QFETCH(QSize, size);
        QFETCH(QString, userType);
        QFETCH(int, section);
        HomeFixture f;
        if (!userType.isEmpty()) f.auth()->setCurrentUser(userOfType(userType));
        auto* home = new HomeScreen(section);  // the program's own section pages
        f.show(home);
        f.window->resize(size);
        QTRY_COMPARE(home->currentIndex(), section);
        QCoreApplication::processEvents();
        // Screenshots are saved only when the directory variable is set.
        const QString dir = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            f.window->grab().save(QStringLiteral("%1/home_%2_%3x%4.png")
                                      .arg(dir)
                                      .arg(section)
                                      .arg(size.width())
                                      .arg(size.height()));
        const QRect bar = home->header()->rect();
        // The right edge of the rightmost visible tab, in header coordinates.
        int right = 0;
        for (QWidget* tab :
             home->header()->findChildren<QWidget*>(QStringLiteral("navigationTab"))) {
            if (!tab->isVisible()) continue;
            const QRect r(tab->mapTo(home->header(), QPoint(0, 0)), tab->size());
            QVERIFY(bar.contains(r));
            right = std::max(right, r.right());
        }
        for (auto* button : home->header()->findChildren<HeaderActionButton*>()) {
            if (!button->isVisible()) continue;
            // Each visible action button must start right of every tab, so a tab never overlaps an
            // action.
            QVERIFY(button->mapTo(home->header(), QPoint(0, 0)).x() > right);
        }
    }
};

// Builds the application object and runs each private slot, once per data row where a slot has a
// _data function.
QTEST_MAIN(TestHomeScreen)
#include "tst_home_screen.moc"
