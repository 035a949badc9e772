// The stock page's categories and grids tabs offscreen over the fake backend:
// their states, cards, column counts, edit panels and pull-to-refresh.
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "program_look.h"
#include "providers/auth_provider.h"
#include "providers/categories_provider.h"
#include "providers/grids_provider.h"
#include "providers/products_provider.h"
#include "providers/provider_registry.h"
#include "providers/sales_provider.h"
#include "providers/stock_movements_provider.h"
#include "screens/categories/category_add_screen.h"
#include "screens/categories/category_edit_screen.h"
#include "screens/grids/grid_add_screen.h"
#include "screens/grids/grid_edit_screen.h"
#include "screens/products/products_screen.h"
#include "screens/products/record_cards_tab.h"
#include "screens/products/stock_inventory_actions.h"
#include "test_support.h"
#include "widgets/common/app_window.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/loading_button.h"
#include "widgets/common/modal_route.h"
#include "widgets/common/navigator.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/toggle_switch.h"
#include "window_fixture.h"

using namespace std::chrono_literals;

namespace {

// Wraps `items` in a 200 reply of the form {"success":true,"data":[...]}. Passing an empty `items`
// gives an empty data array. A non-zero `delayMs` holds the reply back so a loading state stays
// visible: list(kCategories, 200) keeps the categories reply back 200 ms.
FakeReply list(const QByteArray& items, int delayMs = 0) {
    FakeReply reply = FakeReply::json(200, R"({"success":true,"data":[)" + items + "]}");
    reply.delayMs = delayMs;
    return reply;
}

// Three categories in the order the tests expect the cards. Id 1 has a description, id 2 has an
// empty one and id 3 has none and is inactive. `is_active` is given as 1/0 here but as true/false
// in kGrids, so both forms reach the providers.
const QByteArray kCategories =
    R"({"id":1,"name":"Grãos","description":"Arroz e feijão","is_active":1},)"
    R"({"id":2,"name":"Bebidas","description":"","is_active":1},)"
    R"({"id":3,"name":"Antigos","is_active":0})";
// Two grids: id 7 is active and has a description, and id 8 is inactive and is the card the save
// test edits.
const QByteArray kGrids = R"({"id":7,"name":"Tamanhos","description":"P a GG","is_active":true},)"
                          R"({"id":8,"name":"Cores","is_active":false})";

// Each test builds its own Fixture, which registers the providers, stubs the GET routes and owns a
// 1280×800 window. The destructor takes all of this down again so the next Fixture starts from
// scratch.
class Fixture {
public:
    // `transport` is built from `backend`, which works only because `backend` is declared before
    // it among the members and so is constructed first.
    Fixture() : transport(backend) {
        auto& registry = ProviderRegistry::instance();
        registry.registerProvider<AuthProvider>();
        registry.registerProvider<ProductsProvider>();
        registry.registerProvider<CategoriesProvider>();
        registry.registerProvider<GridsProvider>();
        registry.registerProvider<SalesProvider>();
        registry.registerProvider<StockMovementsProvider>();
        // Products answer with an empty list, so only categories and grids have records to show.
        backend.on("GET", QStringLiteral("products.php"), list(""));
        backend.on("GET", QStringLiteral("categories.php"), list(kCategories));
        backend.on("GET", QStringLiteral("grids.php"), list(kGrids));
        // Stock movements use a different shape: an object holding the movements and a total, not
        // a bare array.
        backend.on("GET", QStringLiteral("stock_movements.php"),
                   FakeReply::json(200, R"({"success":true,"data":{"movements":[],"total":0}})"));
        window = std::make_unique<AppWindow>();
        // At 1280 wide the categories grid lays out 4 columns, as the first categories test
        // checks.
        window->resize(1280, 800);
    }
    ~Fixture() {
        // The window goes first. Flushing DeferredDelete then destroys widgets queued with
        // deleteLater before the registry drops the providers, and each constructor registers the
        // providers afresh.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProviderRegistry::instance().clear();
    }

    // Signed in as `userType` (an owner unless a test says otherwise).
    ProductsScreen* open(int tab, const QString& userType = QStringLiteral("owner")) {
        // The user is set before the screen is built, so the permission test sees the role in
        // effect from the first render.
        User user;
        user.id = 7;
        user.name = QStringLiteral("Dona Maria");
        user.email = QStringLiteral("dona@loja.com");
        user.userType = userType;
        provider<AuthProvider>()->setCurrentUser(user);
        // Every snack bar text sent through the window is recorded in `messages`, which the
        // permission test compares against the refusal text.
        QObject::connect(SnackBarMessenger::of(window.get()), &SnackBarMessenger::snackBarRequested,
                         window.get(), [this](const QString& text) { messages.append(text); });
        // ProductsScreen is given an empty callback here.
        screen = new ProductsScreen([] {});
        window->navigator()->setRoot(screen);
        window->show();
        // Returns nullptr when the window is never exposed, so each `QVERIFY(f.open(...))` fails
        // the test instead of going on with a hidden window.
        if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
        // The tab is picked after showing. In these tests index 0 is the sales tab shown on
        // sign-in, 1 is categories and 2 is grids.
        window->findChild<QTabBar*>(QStringLiteral("stockTabs"))->setCurrentIndex(tab);
        return screen;
    }
    // Finds a tab by its objectName, such as "categoriesTab", and yields nullptr when none has
    // that name.
    RecordCardsTab* tab(const char* name) const {
        return window->findChild<RecordCardsTab*>(QString::fromLatin1(name));
    }
    // Counts the GET requests the fake backend has received for `path`, which is how the tests
    // tell whether a reload happened.
    int gets(const QString& path) const { return backend.count("GET", path); }

    FakeBackend backend;
    TransportUnderTest transport;
    std::unique_ptr<AppWindow> window;
    ProductsScreen* screen = nullptr;
    QStringList messages;
};

// Lists the cards' accessible names in the order the tab holds them, which is the display order
// the tests compare.
QStringList cardNames(const RecordCardsTab* tab) {
    QStringList names;
    for (QWidget* card : tab->cards()) names.append(card->accessibleName());
    return names;
}

// Reads the card's status badge, which is "Ativa" or "Inativa" in these tests.
QString badgeOf(QWidget* card) {
    return card->findChild<QLabel*>(QStringLiteral("statusBadgeText"))->text();
}

// Yields the first modal route that is not closing. A route that is still animating out counts as
// gone, so `!openRoute(...)` becomes true as soon as dismissal starts.
ModalRoute* openRoute(QWidget* window) {
    for (ModalRoute* route : window->findChildren<ModalRoute*>())
        if (!route->isClosing()) return route;
    return nullptr;
}

}  // namespace

// Runs offscreen against the fake backend; each test builds its own Fixture.
class TestRecordTabs : public QObject {
    Q_OBJECT

private slots:
    // Applies the program's look once, before any test builds a window.
    void initTestCase() { setUpLook(); }

    // Column boundaries run inclusive on the lower side. 800 still gives 2 and 801 gives 3, and
    // likewise at 1100/1101, 1400/1401 and 1800/1801. Widths below 800, such as 300, stay at the
    // minimum of 2.
    void columnsFollowTheWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("800") << 800 << 2;
        QTest::newRow("801") << 801 << 3;
        QTest::newRow("1100") << 1100 << 3;
        QTest::newRow("1101") << 1101 << 4;
        QTest::newRow("1400") << 1400 << 4;
        QTest::newRow("1401") << 1401 << 5;
        QTest::newRow("1800") << 1800 << 5;
        QTest::newRow("1801") << 1801 << 6;
        QTest::newRow("narrow") << 300 << 2;
    }
    void columnsFollowTheWidth() {
        QFETCH(int, width);
        QFETCH(int, columns);
        // columnsFor is static, so the mapping is checked with no widget at all.
        QCOMPARE(RecordCardsTab::columnsFor(width), columns);
    }

    void categoriesTabShowsSpinnerThenCardsInOrder() {
        Fixture f;
        QVERIFY(f.open(0));
        // The categories are fetched once even while the sales tab is showing, and the reload
        // below is counted on top of that first fetch.
        QTRY_COMPARE(f.gets(QStringLiteral("categories.php")), 1);
        QTRY_VERIFY(!provider<CategoriesProvider>()->isLoading());
        // Choosing the tab reloads, and the spinner covers the cards held.
        f.backend.replace("GET", QStringLiteral("categories.php"), list(kCategories, 200));
        f.window->findChild<QTabBar*>(QStringLiteral("stockTabs"))->setCurrentIndex(1);
        RecordCardsTab* tab = f.tab("categoriesTab");
        QVERIFY(tab);
        // Two successive QTRY checks prove the order: first the loading spinner, then the grid
        // once the delayed reply lands.
        QTRY_COMPARE(tab->currentState()->objectName(), QStringLiteral("categoriesLoading"));
        QTRY_COMPARE(tab->currentState()->objectName(), QStringLiteral("categoriesGrid"));
        // 2 = the initial fetch plus the one caused by selecting the tab.
        QCOMPARE(f.gets(QStringLiteral("categories.php")), 2);
        QCOMPARE(cardNames(tab), (QStringList{"Grãos", "Bebidas", "Antigos"}));
        QVERIFY(tab->cards()[0]->findChild<QWidget*>(QStringLiteral("cardDescription")));
        // No description line for an empty or missing description.
        QVERIFY(!tab->cards()[1]->findChild<QWidget*>(QStringLiteral("cardDescription")));
        QVERIFY(!tab->cards()[2]->findChild<QWidget*>(QStringLiteral("cardDescription")));
        // Card 0 comes from is_active 1 and card 2 from is_active 0.
        QCOMPARE(badgeOf(tab->cards()[0]), QStringLiteral("Ativa"));
        QCOMPARE(badgeOf(tab->cards()[2]), QStringLiteral("Inativa"));
        // 1280 wide: 4 columns; the cards are 1.3 times as wide as tall.
        QCOMPARE(tab->columnCount(), 4);
        const QRect card = tab->cards()[0]->geometry();
        // Width must be 1.3 × height within 2 px; for example, a card 200 tall should be about 260
        // wide.
        QVERIFY(qAbs(card.width() - card.height() * 1.3) < 2);
        // QRect::right() is left + width - 1, so the next card's left minus right minus 1 is the
        // gap. A card at x 0 and 260 wide ends at 259; the next one starting at 260 + kSpacing
        // gives a gap of exactly kSpacing.
        QCOMPARE(tab->cards()[1]->geometry().left() - card.right() - 1, RecordCardsTab::kSpacing);
        // Screenshots land in /tmp for visual inspection only; nothing asserts on them.
        f.window->grab().save(QStringLiteral("/tmp/categories_tab_1280.png"));
        f.window->resize(900, 600);
        // QTRY because the relayout follows the resize events rather than the resize call itself.
        QTRY_COMPARE(tab->columnCount(), 3);
        f.window->grab().save(QStringLiteral("/tmp/categories_tab_900.png"));
    }

    // A reply landing while the tab is out of sight (signing in shows the
    // sales first) builds no cards: they are built once, when it shows.
    void aHiddenTabRedrawsWhenItShows() {
        Fixture f;
        QVERIFY(f.open(0));
        QTRY_COMPARE(f.gets(QStringLiteral("categories.php")), 1);
        // By now the categories reply has been handled while the tab is still hidden.
        QTRY_VERIFY(!provider<CategoriesProvider>()->isLoading());
        RecordCardsTab* tab = f.tab("categoriesTab");
        QVERIFY(tab && !tab->isVisible());
        // The reply arrived, yet no cards exist, because building waits until the tab is visible.
        QVERIFY(tab->cards().isEmpty());
        f.window->findChild<QTabBar*>(QStringLiteral("stockTabs"))->setCurrentIndex(1);
        // Visibility changes as soon as the tab bar switches, while card building still needs the
        // event loop, hence the QTRY below.
        QVERIFY(tab->isVisible());
        QTRY_COMPARE(tab->currentState()->objectName(), QStringLiteral("categoriesGrid"));
        QCOMPARE(cardNames(tab), (QStringList{"Grãos", "Bebidas", "Antigos"}));
    }

    void gridsTabShowsInactiveBadge() {
        Fixture f;
        // Opening straight on the grids tab, no prior load is waited for; the QTRY on the state
        // covers it.
        QVERIFY(f.open(2));
        RecordCardsTab* tab = f.tab("gridsTab");
        QTRY_COMPARE(tab->currentState()->objectName(), QStringLiteral("gridsGrid"));
        QCOMPARE(cardNames(tab), (QStringList{"Tamanhos", "Cores"}));
        // Card 1 is "Cores", whose `is_active` is false.
        QCOMPARE(badgeOf(tab->cards()[1]), QStringLiteral("Inativa"));
        f.window->grab().save(QStringLiteral("/tmp/grids_tab_1280.png"));
    }

    void anUnreachableBackendShowsTheEmptyNotice_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("tabName");
        QTest::addColumn<QString>("text");
        // `tabName` also builds the empty-label name: "categoriesTab" minus its last three
        // characters plus "EmptyText".
        QTest::newRow("categories") << 1 << "categories.php"
                                    << "categoriesTab"
                                    << "Nenhuma categoria encontrada";
        QTest::newRow("grids") << 2 << "grids.php"
                               << "gridsTab"
                               << "Nenhuma grade encontrada";
    }
    void anUnreachableBackendShowsTheEmptyNotice() {
        QFETCH(int, tab);
        QFETCH(QString, path);
        QFETCH(QString, tabName);
        QFETCH(QString, text);
        Fixture f;
        // Every GET for this path has its connection closed, so no load of it ever succeeds.
        f.backend.replace("GET", path, FakeReply::closeConnection());
        QVERIFY(f.open(tab));
        auto* shown = f.tab(qPrintable(tabName));
        // At least two failed requests: the first load and the reload on showing the tab.
        QTRY_VERIFY(f.gets(path) >= 2);
        QTRY_VERIFY(shown->currentState()->objectName().endsWith(QStringLiteral("Empty")));
        // Waits until both providers are idle, then checks the empty state again, so a late
        // failing reply cannot have replaced it.
        QTRY_VERIFY(!provider<CategoriesProvider>()->isLoading() &&
                    !provider<GridsProvider>()->isLoading());
        QVERIFY(shown->currentState()->objectName().endsWith(QStringLiteral("Empty")));
        // For example, "categoriesTab".chopped(3) is "categories", giving "categoriesEmptyText".
        auto* label = shown->findChild<QLabel*>(tabName.chopped(3) + QStringLiteral("EmptyText"));
        QVERIFY(label);
        QCOMPARE(label->text(), text);
        // The empty notice offers no button of any kind inside the tab.
        QVERIFY(shown->findChildren<QPushButton*>().isEmpty());  // no retry here
    }

    void editPanelLeftWithoutSavingReloadsNothing() {
        Fixture f;
        QVERIFY(f.open(1));
        RecordCardsTab* tab = f.tab("categoriesTab");
        QTRY_COMPARE(tab->currentState()->objectName(), QStringLiteral("categoriesGrid"));
        // Waiting for idle first keeps a still-running load from being counted in `loads`.
        QTRY_VERIFY(!provider<CategoriesProvider>()->isLoading());
        const int loads = f.gets(QStringLiteral("categories.php"));
        // A click on the card body itself, not the edit button, opens the edit panel.
        QTest::mouseClick(tab->cards()[0], Qt::LeftButton);
        CategoryEditScreen* form = nullptr;
        QTRY_VERIFY((form = f.window->findChild<CategoryEditScreen*>()));
        QCOMPARE(form->nameField()->text(), QStringLiteral("Grãos"));
        // The route must be fully in (progress 1.0) before Cancel is clicked.
        QTRY_VERIFY(openRoute(f.window.get()) && openRoute(f.window.get())->progress() == 1.0);
        QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!openRoute(f.window.get()));
        // One more pass of the event loop, so a reload queued by the closing panel would already
        // show in the count.
        QTest::qWait(0);
        QCOMPARE(f.gets(QStringLiteral("categories.php")), loads);
    }

    void savingInThePanelReloadsAndRedrawsTheCard() {
        Fixture f;
        // The PUT route exists before the screen opens, so saving grid 8 gets a success reply.
        f.backend.on("PUT", QStringLiteral("grids/8"), FakeReply::json(200, R"({"success":true})"));
        QVERIFY(f.open(2));
        RecordCardsTab* tab = f.tab("gridsTab");
        QTRY_COMPARE(tab->currentState()->objectName(), QStringLiteral("gridsGrid"));
        QTRY_VERIFY(!provider<GridsProvider>()->isLoading());
        const int loads = f.gets(QStringLiteral("grids.php"));
        // The second card is grid 8 ("Cores", inactive).
        QTest::mouseClick(
            tab->cards()[1]->findChild<QToolButton*>(QStringLiteral("cardEditButton")),
            Qt::LeftButton);
        GridEditScreen* form = nullptr;
        QTRY_VERIFY((form = f.window->findChild<GridEditScreen*>()));
        f.window->grab().save(QStringLiteral("/tmp/grid_edit_panel_1280.png"));
        // The GET reply is swapped before saving, so the reload that follows the save returns the
        // renamed, now active grid.
        f.backend.replace(
            "GET", QStringLiteral("grids.php"),
            list(
                R"({"id":7,"name":"Tamanhos","is_active":true},{"id":8,"name":"Cores vivas","is_active":true})"));
        form->nameField()->setText(QStringLiteral("Cores vivas"));
        // Flips the switch from inactive to active, matching the "Ativa" badge expected after the
        // reload.
        QTest::mouseClick(form->activeSwitch(), Qt::LeftButton);
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        // Exactly one reload follows the save.
        QTRY_COMPARE(f.gets(QStringLiteral("grids.php")), loads + 1);
        QTRY_COMPARE(cardNames(tab), (QStringList{"Tamanhos", "Cores vivas"}));
        QCOMPARE(badgeOf(tab->cards()[1]), QStringLiteral("Ativa"));
        QCOMPARE(f.backend.count("PUT", QStringLiteral("grids/8")), 1);
    }

    // What the main window's "Adicionar Categoria" button opens: a save
    // resolves the panel with true, a click beside it with none.
    void newCategoryPanelAnswersWhetherItSaved() {
        Fixture f;
        // Creating a category succeeds and returns a new id.
        f.backend.on("POST", QStringLiteral("categories.php"),
                     FakeReply::json(200, R"({"success":true,"data":{"id":9}})"));
        QVERIFY(f.open(1));
        // The add panels are opened through a separate StockInventoryActions, not through the
        // screen.
        StockInventoryActions actions;
        auto openPanel = [&](std::optional<bool>* result, bool* done) {
            // The coroutine awaits the sidebar's answer, stores it in `*r` and then sets `*d`; the
            // tests poll `done` with QTRY to know it has finished.
            auto run = [](StockInventoryActions* a, QWidget* at, std::optional<bool>* r,
                          bool* d) -> QCoro::Task<> {
                *r = co_await a->showCategoryAddSidebar(at);
                *d = true;
            };
            auto running = run(&actions, f.screen, result, done);
            Q_UNUSED(running);
        };

        // Starting from false, not empty, shows that the dismissal really wrote an empty optional.
        std::optional<bool> result = false;
        bool done = false;
        openPanel(&result, &done);
        QTRY_VERIFY(openRoute(f.window.get()) && openRoute(f.window.get())->progress() == 1.0);
        // The barrier click at (20, 300) lies outside the panel and dismisses it, so the panel
        // answers with an empty optional.
        QTest::mouseClick(openRoute(f.window.get())->barrier(), Qt::LeftButton, {},
                          QPoint(20, 300));
        QTRY_VERIFY(done);
        QCOMPARE(result, std::optional<bool>());

        done = false;
        openPanel(&result, &done);
        CategoryAddScreen* form = nullptr;
        // The first route may still be closing, so the wait is for a new add form on a route that
        // is not closing.
        QTRY_VERIFY((form = f.window->findChild<CategoryAddScreen*>()) &&
                    !openRoute(f.window.get())->isClosing());
        // The name is ready for typing.
        QTRY_COMPARE(f.window->focusWidget(), form->nameField()->editor());
        f.window->grab().save(QStringLiteral("/tmp/category_add_panel_1280.png"));
        form->nameField()->setText(QStringLiteral("Higiene"));
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(done);
        QCOMPARE(result, std::optional<bool>(true));
        QCOMPARE(f.backend.count("POST", QStringLiteral("categories.php")), 1);

        // Escape in the name field leaves as a click beside the panel does.
        QTRY_VERIFY(!f.window->findChild<CategoryAddScreen*>());
        done = false;
        // `result` is reset to false so the Escape run has to overwrite it with an empty optional.
        result = false;
        openPanel(&result, &done);
        QTRY_VERIFY((form = f.window->findChild<CategoryAddScreen*>()) &&
                    openRoute(f.window.get()));
        QTRY_COMPARE(f.window->focusWidget(), form->nameField()->editor());
        QTest::keyClick(form->nameField()->editor(), Qt::Key_Escape);
        QTRY_VERIFY(done);
        QCOMPARE(result, std::optional<bool>());
    }

    // Only owners, admins and super admins hold "manage_categories": a seller
    // once created and edited categories and grids. Everyone else sees the
    // cards without their edit button and is told why nothing opens.
    void onlyCategoryManagersChangeCategoriesAndGrids_data() {
        QTest::addColumn<QString>("userType");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("owner") << "owner" << true;
        QTest::newRow("admin") << "admin" << true;
        QTest::newRow("super admin") << "super_admin" << true;
        QTest::newRow("manager") << "manager" << false;
        QTest::newRow("supervisor") << "supervisor" << false;
        QTest::newRow("seller") << "seller" << false;
        QTest::newRow("cashier") << "cashier" << false;
    }
    void onlyCategoryManagersChangeCategoriesAndGrids() {
        QFETCH(QString, userType);
        QFETCH(bool, allowed);
        // The snack bar text every refused role is expected to receive.
        const QString refused = QStringLiteral("Sem permissão para gerenciar categorias e grades");
        Fixture f;
        QVERIFY(f.open(1, userType));
        StockInventoryActions actions;
        // Pairs each tab index with the tab's name and the object name of its grid state.
        struct Tab {
            int index;
            const char* name;
            const char* grid;
        };
        for (const Tab& t :
             {Tab{1, "categoriesTab", "categoriesGrid"}, Tab{2, "gridsTab", "gridsGrid"}}) {
            f.window->findChild<QTabBar*>(QStringLiteral("stockTabs"))->setCurrentIndex(t.index);
            RecordCardsTab* tab = f.tab(t.name);
            QTRY_COMPARE(tab->currentState()->objectName(), QString::fromLatin1(t.grid));
            // value(0) gives nullptr when there are no cards, which the QVERIFY then reports,
            // rather than indexing an empty list.
            QWidget* card = tab->cards().value(0);
            QVERIFY(card);
            // The edit button shows exactly when the role is allowed.
            QCOMPARE(card->findChild<QToolButton*>(QStringLiteral("cardEditButton"))->isVisible(),
                     allowed);
            if (userType == QStringLiteral("seller")) {
                // Seller snapshots are taken at two window sizes for each tab.
                for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
                    f.window->resize(size);
                    ui_test::snapshot(f.window.get(),
                                      QStringLiteral("%1_seller_%2").arg(t.name).arg(size.width()));
                }
            }

            // The card, then the window's add button (through the stock page's actions).
            for (const bool adding : {false, true}) {
                // Cleared on every pass, so the refusal check sees only this attempt's messages.
                f.messages.clear();
                // Only the add path produces a task; a card click leaves `task` empty.
                std::optional<QCoro::Task<std::optional<bool>>> task;
                if (!adding)
                    QTest::mouseClick(card, Qt::LeftButton);
                else if (t.index == 1)
                    task = actions.showCategoryAddSidebar(f.screen);
                else
                    task = actions.showGridAddSidebar(f.screen);
                RecordForm* form = nullptr;
                if (allowed) {
                    // An allowed role sees the form open without any message, then cancels out and
                    // waits for both route and form to be gone before the next attempt.
                    QTRY_VERIFY((form = f.window->findChild<RecordForm*>()));
                    QVERIFY(f.messages.isEmpty());
                    QTRY_VERIFY(openRoute(f.window.get()) &&
                                openRoute(f.window.get())->progress() == 1.0);
                    QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
                    QTRY_VERIFY(!openRoute(f.window.get()));
                    QTRY_VERIFY(!f.window->findChild<RecordForm*>());
                } else {
                    // A refused role gets exactly one message, and no route or form appears.
                    QTRY_COMPARE(f.messages, QStringList{refused});
                    QVERIFY(!openRoute(f.window.get()));
                    QVERIFY(!f.window->findChild<RecordForm*>());
                    // A refused add finishes at once, so its task is already ready.
                    if (task) QVERIFY(task->isReady());
                }
            }
        }
        // No attempt, allowed or refused, created a category or a grid.
        QCOMPARE(f.backend.count("POST", QStringLiteral("categories.php")), 0);
        QCOMPARE(f.backend.count("POST", QStringLiteral("grids.php")), 0);
    }

    void pullingTheGridDownRefreshesEverything() {
        Fixture f;
        QVERIFY(f.open(1));
        RecordCardsTab* tab = f.tab("categoriesTab");
        QTRY_COMPARE(tab->currentState()->objectName(), QStringLiteral("categoriesGrid"));
        // Every first load done: one still in flight would take the
        // refresh's request for its own.
        QTRY_VERIFY(!provider<CategoriesProvider>()->isLoading() &&
                    !provider<ProductsProvider>()->isLoading() &&
                    !provider<GridsProvider>()->isLoading());
        const int products = f.gets(QStringLiteral("products.php"));
        const int categories = f.gets(QStringLiteral("categories.php"));
        const int grids = f.gets(QStringLiteral("grids.php"));
        // The 150 ms delay on grids keeps the refresh in flight so `isRefreshing()` can be seen
        // true right after the release.
        f.backend.replace("GET", QStringLiteral("grids.php"), list(kGrids, 150));
        QWidget* card = tab->cards()[0];
        // The drag starts near the top of the first card, halfway across it.
        const QPoint start(card->width() / 2, 10);
        QTest::mousePress(card, Qt::LeftButton, {}, start);
        QTest::mouseMove(card, start + QPoint(0, 50));
        // The drag then goes 10 px past kPullDistance, so the pull clears its threshold before
        // release.
        QTest::mouseMove(card, start + QPoint(0, RecordCardsTab::kPullDistance + 10));
        QTest::mouseRelease(card, Qt::LeftButton, {},
                            start + QPoint(0, RecordCardsTab::kPullDistance + 10));
        // Refreshing is already true when the release returns, without waiting on the event loop.
        QVERIFY(tab->isRefreshing());
        QTRY_VERIFY(!tab->isRefreshing());
        // One refresh reloads all three lists, not only the categories shown, each exactly once.
        QCOMPARE(f.gets(QStringLiteral("products.php")), products + 1);
        QCOMPARE(f.gets(QStringLiteral("categories.php")), categories + 1);
        QCOMPARE(f.gets(QStringLiteral("grids.php")), grids + 1);
        // The pulled card was not opened.
        QVERIFY(!f.window->findChild<CategoryEditScreen*>());
    }
};

// QTEST_MAIN supplies main(), and the .moc include is needed because the Q_OBJECT class lives in
// this .cpp file.
QTEST_MAIN(TestRecordTabs)
#include "tst_record_tabs.moc"
