// The stock page driven offscreen over the fake backend: its states, search,
// filters, views, details sheet and cart, the main window's stock actions and
// the two filter sheets.
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "models/sellable_price.h"
#include "program_look.h"
#include "providers/auth_provider.h"
#include "providers/categories_provider.h"
#include "providers/grids_provider.h"
#include "providers/product_list_model.h"
#include "providers/products_provider.h"
#include "providers/provider_registry.h"
#include "providers/sales_provider.h"
#include "providers/stock_movements_provider.h"
#include "screens/products/product_add_screen.h"
#include "screens/products/product_catalog_view.h"
#include "screens/products/products_screen.h"
#include "screens/products/stock_filter_sheets.h"
#include "screens/products/stock_inventory_actions.h"
#include "test_support.h"
#include "utils/date_time.h"
#include "widgets/common/app_window.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/modal_route.h"
#include "widgets/common/navigator.h"
#include "widgets/common/overlay_host.h"
#include "widgets/common/snack_bar.h"
#include "widgets/theme/app_theme.h"
#include "window_fixture.h"

using namespace std::chrono_literals;

namespace {

// Builds one product object as UTF-8 JSON text, with sale_price fixed at 10. The extra text goes
// in verbatim just before the closing brace, so it must begin with a comma: for example
// productJson(1, "Arroz", 3, 3, R"(,"sku":"10")") ends in "min_stock":3,"sku":"10"}.
QByteArray productJson(qint64 id, const QString& name, qint64 stock, qint64 min,
                       const QString& extra = {}) {
    return QStringLiteral(
               R"({"id":%1,"name":"%2","sale_price":10,"stock_quantity":%3,"min_stock":%4%5})")
        .arg(id)
        .arg(name)
        .arg(stock)
        .arg(min)
        .arg(extra)
        .toUtf8();
}

// Wraps the given product objects in the success envelope that products.php answers with. Two
// items a and b give {"success":true,"data":[a,b]}, and no items give "data":[]. A nonzero delayMs
// holds the reply back, so a test can see the loading state before the data arrives.
FakeReply list(const QList<QByteArray>& items, int delayMs = 0) {
    QByteArray body = R"({"success":true,"data":[)";
    // Every item except the first gets a leading comma, so the array never starts or ends with
    // one.
    for (qsizetype i = 0; i < items.size(); ++i) body += (i ? "," : "") + items[i];
    FakeReply reply = FakeReply::json(200, body + "]}");
    reply.delayMs = delayMs;
    return reply;
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // Counts into an int that the caller owns. That int must stay alive for as long as this filter
    // is installed and the watched widget can still paint.
    PaintCounter(QWidget* watched, int* paints) : m_paints(paints) {
        watched->installEventFilter(this);
    }

protected:
    // Returning false lets every event, paints included, go on to the widget. The filter only
    // counts and never swallows a paint.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++*m_paints;
        return false;
    }

private:
    int* m_paints;
};

// Products 1 to count are named "Item 1", "Item 2" and so on, each with stock 10 over a minimum of
// 1, so none of them counts as low. A count of 0 gives an empty data array, which tests use as the
// page that ends paging.
FakeReply manyProducts(int count) {
    QList<QByteArray> items;
    for (int i = 1; i <= count; ++i)
        items.append(productJson(i, QStringLiteral("Item %1").arg(i), 10, 1));
    return list(items);
}

// Three products picked to exercise the filters. Arroz (3 of minimum 3, category 1) is low. Feijão
// (0 of 2, empty SKU, category 2) is out of stock and also low. abacate (40 of 5) has a location
// and a description but no category. By name the rows read abacate, Arroz, Feijão.
const QList<QByteArray> kShop = {
    productJson(1, "Arroz", 3, 3, R"(,"sku":"10","category_id":1)"),
    productJson(2, "Feijão", 0, 2, R"(,"sku":"","category_id":2)"),
    productJson(3, "abacate", 40, 5, R"(,"endereco_estoque":"Corredor 2","description":"Fruta")"),
};

// One snack bar the window was asked to show, kept so tests can check both its text and its
// colour.
struct Message {
    QString text;
    QColor colour;
};

// Sets up each test: the providers the stock page uses, fake answers for the side lists, a
// 1280x800 window and a record of every snack bar. Category 3, "Vazia", has no product in kShop,
// so choosing it empties the list.
class Fixture {
public:
    // backend is declared before transport and is therefore built first. The transport is made
    // over it, so the two fields must keep this order.
    Fixture() : transport(backend) {
        auto& registry = ProviderRegistry::instance();
        registry.registerProvider<AuthProvider>();
        registry.registerProvider<ProductsProvider>();
        registry.registerProvider<CategoriesProvider>();
        registry.registerProvider<GridsProvider>();
        registry.registerProvider<SalesProvider>();
        registry.registerProvider<StockMovementsProvider>();
        // Registered before the window exists, so the first loads of the page find these routes.
        // Products get their route later, in open().
        backend.on(
            "GET", QStringLiteral("categories.php"),
            FakeReply::json(
                200,
                R"({"success":true,"data":[{"id":1,"name":"Grãos"},{"id":2,"name":"Feijões"},{"id":3,"name":"Vazia"}]})"));
        backend.on("GET", QStringLiteral("grids.php"),
                   FakeReply::json(200, R"({"success":true,"data":[]})"));
        backend.on("GET", QStringLiteral("stock_movements.php"),
                   FakeReply::json(200, R"({"success":true,"data":{"movements":[],"total":0}})"));
        // The window is made only after every provider is registered.
        window = std::make_unique<AppWindow>();
        window->resize(1280, 800);
        // Each snack bar requested through the window's messenger is appended to messages, so
        // tests read them in the order they were shown.
        QObject::connect(SnackBarMessenger::of(window.get()), &SnackBarMessenger::snackBarRequested,
                         [this](const QString& text, const QColor& colour) {
                             messages.append({text, colour});
                         });
    }
    // The window, and with it every widget that talks to a provider, goes before the registry is
    // cleared.
    ~Fixture() {
        window.reset();
        ProviderRegistry::instance().clear();
    }

    // Installs the products answer and then builds the screen, whose callback counts tab changes.
    // It returns nullptr when the window is never exposed, so callers wrap it in QVERIFY.
    ProductsScreen* open(const FakeReply& products) {
        backend.on("GET", QStringLiteral("products.php"), products);
        screen = new ProductsScreen([this] { ++tabChanges; });
        // A 20 ms search delay keeps the typing tests quick while still letting several keys fall
        // inside one delay.
        screen->setSearchDelay(20);
        window->navigator()->setRoot(screen);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
        return screen;
    }
    // Looks up a descendant of the window by object name. It yields nullptr when no such child
    // exists, which lets tests check that something has gone.
    template <typename T>
    T* find(const char* name) const {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    // The page shows its loading, error, empty or content state as direct children of productsTab.
    // This returns the name of the first visible one, or an empty string when none is visible.
    QString state() const {
        auto* states = find<QWidget>("productsTab");
        for (QWidget* child : states->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (child->isVisible()) return child->objectName();
        return {};
    }
    // The empty state shown inside the list area, with the toolbar and the
    // filter column still there to change what is shown.
    bool emptyInListArea(const char* shown = "productsEmpty") const {
        auto* empty = find<QWidget>(shown);
        return state() == QStringLiteral("productsContent") && empty->isVisible() &&
               empty->parentWidget()->objectName() == QStringLiteral("productsListArea") &&
               find<QWidget>("productsToolbar")->isVisible() &&
               find<QWidget>("productSearchField")->isVisible() &&
               find<QWidget>("lowStockCard")->isVisible();
    }
    // Counts the GET requests made to products.php, paged, full or search alike.
    int productRequests() const { return backend.count("GET", QStringLiteral("products.php")); }
    // Every text the server was asked to search the products for, in order.
    QStringList productSearches() const {
        QStringList searches;
        for (const RecordedRequest& request : backend.requests()) {
            if (request.method != "GET" || !request.path.endsWith(QStringLiteral("/products.php")))
                continue;
            // Each search pair is read, so a repeated key in one query would be listed twice.
            for (const auto& [key, value] : request.query())
                if (key == QStringLiteral("search")) searches.append(value);
        }
        return searches;
    }
    // Only the texts are kept, in order. The colour is read from messages directly where it
    // matters.
    QStringList messageTexts() const {
        QStringList out;
        for (const Message& m : messages) out.append(m.text);
        return out;
    }

    FakeBackend backend;
    TransportUnderTest transport;
    std::unique_ptr<AppWindow> window;
    // Set by open(), or directly in aTabChosenBeforeItsTurnShowsAtOnce, which builds the screen by
    // hand.
    ProductsScreen* screen = nullptr;
    // Increased by one for each call the screen makes to its tab-change callback.
    int tabChanges = 0;
    QList<Message> messages;
};

}  // namespace

class TestProductsScreen : public QObject {
    Q_OBJECT

private slots:
    // Applies the program's look once, before any test, so sizes and colours match the running
    // program.
    void initTestCase() { setUpLook(); }

    // The grid and the list at the two common screen sizes, a cell under the
    // mouse and another chosen by keyboard, the load-more cell at the end.
    void cellsHoverAndKeysAtScreenSizes_data() {
        // Each row sets the window size for the grid and list checks below.
        QTest::addColumn<QSize>("size");
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void cellsHoverAndKeysAtScreenSizes() {
        QFETCH(QSize, size);
        Fixture f;
        // The window is resized before the page opens, so the first layout already uses the row's
        // size.
        f.window->resize(size);
        QVERIFY(f.open(list(kShop)));
        QTRY_COMPARE(f.state(), QStringLiteral("productsContent"));
        // After the first full load, the paged load is forced to fetch 50 products. The 51 cells
        // are those 50 products plus the load-more cell.
        f.backend.replace("GET", QStringLiteral("products.php"), manyProducts(50));
        awaitTask(provider<ProductsProvider>()->loadProducts(true));
        ProductCatalogView* view = f.screen->catalogView();
        QTRY_COMPARE(view->cellCount(), 51);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        // The same checks run in grid mode and then in list mode.
        for (const char* button : {"gridViewButton", "listViewButton"}) {
            QTest::mouseClick(f.find<QPushButton>(button), Qt::LeftButton);
            const QString mode = view->mode() == ProductCatalogView::Mode::Grid
                                     ? QStringLiteral("grid")
                                     : QStringLiteral("list");
            // A cell takes the pointing hand cursor. Point (2, 2) lies outside every cell and must
            // give the arrow back.
            ui_test::hoverAt(view->viewport(), view->cellRect(0).center());
            QCOMPARE(view->viewport()->cursor().shape(), Qt::PointingHandCursor);
            ui_test::hoverAt(view->viewport(), QPoint(2, 2));
            QCOMPARE(view->viewport()->cursor().shape(), Qt::ArrowCursor);
            // The mouse is left over the third cell, so the snapshot shows a hovered cell that
            // differs from the keyboard's current one.
            ui_test::hoverAt(view->viewport(), view->cellRect(2).center());
            view->setFocus();  // the first cell becomes the current one
            QTest::keyClick(view, Qt::Key_Right);
            QCOMPARE(view->currentRow(), 1);
            QTest::keyClick(view, Qt::Key_Down);
            // Down moves by one row of cells. With 4 columns the current row goes from 1 to 5, and
            // in list mode, with one column, from 1 to 2.
            QCOMPARE(view->currentRow(), 1 + view->columnCount());
            ui_test::snapshot(f.window.get(),
                              QStringLiteral("stock_%1_hover_keys_%2").arg(mode, tag));
            // End stops at 49, the last product, and never at the load-more cell, which is index
            // 50.
            QTest::keyClick(view, Qt::Key_End);
            QCOMPARE(view->currentRow(), 49);
            // Scrolling to the bottom brings the load-more cell into the viewport, so its button
            // can show.
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
            QTRY_VERIFY(view->loadMoreButton()->isVisible());
            // The load-more button is placed inside the last cell.
            QVERIFY(view->cellRect(50).contains(view->loadMoreButton()->geometry().center()));
            ui_test::snapshot(f.window.get(),
                              QStringLiteral("stock_%1_end_keys_%2").arg(mode, tag));
            // Home makes the first cell current and scrolls the view back to its top.
            QTest::keyClick(view, Qt::Key_Home);
            QCOMPARE(view->currentRow(), 0);
            QCOMPARE(view->verticalScrollBar()->value(), 0);
        }
    }

    void showsLoadingThenProducts() {
        Fixture f;
        // The 150 ms delay holds the answer back long enough for the loading state to be seen
        // before the content.
        QVERIFY(f.open(list(kShop, 150)));
        QTRY_COMPARE(f.state(), QStringLiteral("productsLoading"));
        QTRY_COMPARE(f.state(), QStringLiteral("productsContent"));
        // The first request is the full load: a limit of 1000 starting at offset 0.
        QCOMPARE(QString::fromLatin1(f.backend.requests().first().rawQuery),
                 QStringLiteral("limit=1000&offset=0"));
        QCOMPARE(f.find<QLabel>("productCountBadge")->text(), QStringLiteral("3 produtos"));
        // The category buttons appear only once categories.php has answered.
        QTRY_VERIFY(f.find<QWidget>("categoryOption_2"));
        QCOMPARE(f.backend.count("GET", QStringLiteral("grids.php")), 1);
        f.window->grab().save(QStringLiteral("/tmp/stock_grid_1280.png"));
    }

    void aFailedFirstLoadOffersToTryAgain() {
        Fixture f;
        // Every attempt has its connection closed. The error text shows that the load gave up
        // after 3 tries.
        QVERIFY(f.open(FakeReply::closeConnection()));
        QTRY_COMPARE(f.state(), QStringLiteral("productsError"));
        QVERIFY(
            f.find<QLabel>("productsErrorText")
                ->text()
                .startsWith(QStringLiteral(
                    "Erro ao carregar produtos: Erro de conexão após 3 tentativas: a conexão com "
                    "o servidor foi interrompida")));
        // The route is swapped before the retry, so the retry succeeds.
        f.backend.replace("GET", QStringLiteral("products.php"), list(kShop));
        // A retry also reloads the categories and the grids, so the category count is taken
        // beforehand to compare against.
        const int categories = f.backend.count("GET", QStringLiteral("categories.php"));
        QTest::mouseClick(f.find<QPushButton>("retryButton"), Qt::LeftButton);
        QTRY_COMPARE(f.state(), QStringLiteral("productsContent"));
        QTRY_COMPARE(f.backend.count("GET", QStringLiteral("categories.php")), categories + 1);
        QTRY_COMPARE(f.backend.count("GET", QStringLiteral("grids.php")), 2);

        // A failure while products are shown keeps the list, and says from
        // when it is (stock after a sale can be stale); retrying fixes both.
        auto* kept = f.find<QWidget>("productsKept");
        // The stale-data banner exists from the start but stays hidden while loads succeed.
        QVERIFY(kept && !kept->isVisible());
        // The successful load runs at 16:45, which becomes the time of the data kept on screen.
        clock_source::setNowForTesting(DateTime::local(2025, 3, 14, 16, 45));
        awaitTask(provider<ProductsProvider>()->loadAllProducts());
        // The clock is restored even when a check below fails and leaves the test early.
        const auto restoreClock = qScopeGuard([] { clock_source::setNowForTesting(std::nullopt); });
        // The catalogue's position without the banner, used below to measure the room the banner
        // takes.
        const QRect rowsAt = ui_test::inWindow(f.screen->catalogView());
        // The failed load runs at 17:02, yet the banner must name 16:45, the time of the last good
        // data, not the time of the failure.
        clock_source::setNowForTesting(DateTime::local(2025, 3, 14, 17, 2));
        f.backend.replace("GET", QStringLiteral("products.php"), FakeReply::closeConnection());
        awaitTask(provider<ProductsProvider>()->loadAllProducts());
        QCOMPARE(f.state(), QStringLiteral("productsContent"));
        QVERIFY(kept->isVisible());
        // It takes its own room above the products: the first row shows whole.
        QVERIFY(!ui_test::inWindow(kept).intersects(ui_test::inWindow(f.screen->catalogView())));
        QCOMPARE(ui_test::inWindow(f.screen->catalogView()).top(),
                 rowsAt.top() + ui_test::inWindow(kept).height());
        QCOMPARE(f.find<QLabel>("productsKeptText")->text(),
                 QStringLiteral("Não foi possível atualizar — mostrando os dados de 16:45."));
        // At every size the banner and its retry button stay visible and never cover the rows.
        for (const QSize size : {QSize(1366, 768), QSize(1920, 1080), QSize(900, 600)}) {
            f.window->resize(size);
            QTRY_COMPARE(f.window->size(), size);
            QVERIFY(f.find<QWidget>("productsKeptRetry")->isVisible());
            QVERIFY(
                !ui_test::inWindow(kept).intersects(ui_test::inWindow(f.screen->catalogView())));
            ui_test::snapshot(f.window.get(),
                              QStringLiteral("stock_kept_rows_%1").arg(size.width()));
        }
        // The retry succeeds, hides the banner and puts the rows back at their first top.
        f.backend.replace("GET", QStringLiteral("products.php"), list(kShop));
        QTest::mouseClick(f.find<QPushButton>("productsKeptRetry"), Qt::LeftButton);
        QTRY_VERIFY(!kept->isVisible());
        QCOMPARE(f.state(), QStringLiteral("productsContent"));
        QTRY_COMPARE(ui_test::inWindow(f.screen->catalogView()).top(), rowsAt.top());
    }

    void searchFiltersAtOnceAndAsksTheServerOnce() {
        Fixture f;
        QVERIFY(f.open(list(kShop)));
        QTRY_COMPARE(f.state(), QStringLiteral("productsContent"));
        // Requests counted after the first load, so only the search's own requests are compared.
        const int before = f.productRequests();
        auto* field = f.find<QLineEdit>("productSearchField");
        field->setFocus();
        // The server's answer to the search is abacate alone, matching what the local filter
        // already shows for "ab".
        f.backend.replace("GET", QStringLiteral("products.php"), list({kShop[2]}));
        // Each key filters the loaded rows at once. "a" matches Arroz and abacate but not Feijão,
        // whose letter is "ã".
        QTest::keyClick(field, 'a');
        QCOMPARE(f.screen->listModel()->rowCount(), 2);  // Arroz and abacate, locally
        QTest::keyClick(field, 'b');
        QCOMPARE(f.screen->listModel()->rowCount(), 1);
        QTest::keyClick(field, 'a');
        // The three keys fall within one search delay, so only one request goes out, for "aba",
        // with a limit of 100.
        QTRY_COMPARE(f.productRequests(), before + 1);
        QCOMPARE(
            f.backend.last().query(),
            (QList<QPair<QString, QString>>{{"limit", "100"}, {"offset", "0"}, {"search", "aba"}}));

        // Nothing found: the not-found text with the search, and "Limpar busca".
        QTest::keyClick(field, 'x');
        QTRY_VERIFY(f.emptyInListArea());
        QCOMPARE(f.find<QLabel>("productsEmptyText")->text(),
                 QStringLiteral("Nenhum produto encontrado para \"abax\""));
        auto* clear = f.find<QPushButton>("clearSearchButton");
        QVERIFY(clear->isVisible());
        // "abax" is also sent to the server, as a second request.
        QTRY_COMPARE(f.productRequests(), before + 2);
        f.backend.replace("GET", QStringLiteral("products.php"), list(kShop));
        // Clearing the search empties the field and goes back to the full load with a limit of
        // 1000.
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(field->text(), QString());
        QTRY_COMPARE(f.productRequests(), before + 3);
        QCOMPARE(QString::fromLatin1(f.backend.last().rawQuery),
                 QStringLiteral("limit=1000&offset=0"));
        QTRY_COMPARE(f.state(), QStringLiteral("productsContent"));
    }

    void filtersSortAndTheEmptyState() {
        Fixture f;
        QVERIFY(f.open(list(kShop)));
        QTRY_VERIFY(f.find<QPushButton>("categoryOption_1"));
        // The clear-filters button is created only while some filter is set.
        QVERIFY(!f.find<QPushButton>("clearFiltersButton"));
        QTest::mouseClick(f.find<QPushButton>("lowStockCard"), Qt::LeftButton);
        // Low stock includes a product that sits exactly at its minimum.
        QCOMPARE(f.screen->listModel()->rowCount(), 2);  // stock 3 of 3 and 0 of 2
        QTRY_VERIFY(f.find<QPushButton>("clearFiltersButton"));
        QTest::mouseClick(f.find<QPushButton>("categoryOption_1"), Qt::LeftButton);
        // Low stock and category 1 together leave Arroz alone.
        QCOMPARE(f.screen->listModel()->rowCount(), 1);
        QTest::mouseClick(f.find<QPushButton>("categoryOptionAll"), Qt::LeftButton);
        QVERIFY(f.screen->filter().lowStockOnly);  // "Todas" clears only the category
        QCOMPARE(f.screen->listModel()->rowCount(), 2);

        auto* sort = f.find<QComboBox>("sortChoice");
        QCOMPARE(sort->currentText(), QStringLiteral("Nome (A-Z)"));
        // One arrow inside the rounded border: the style's own arrow box drew
        // a dark bar across the border's right end.
        const QImage look = sort->grab().toImage();
        const int middle = look.height() / 2;
        int darkestArrow = 255;
        for (int x = look.width() - 32; x < look.width() - 8; ++x)
            for (int y = middle - 4; y <= middle + 4; ++y)
                darkestArrow = std::min(darkestArrow, qGray(look.pixel(x, y)));
        QVERIFY2(darkestArrow < 0x80, qPrintable(QString::number(darkestArrow)));
        for (int x = look.width() - 3; x < look.width(); ++x)
            QVERIFY2(qGray(look.pixel(x, middle)) > 0x90, qPrintable(QString::number(x)));
        // setCurrentIndex alone does not emit activated, which Qt emits only for user choices, so
        // the signal is emitted by hand to reach the screen.
        sort->setCurrentIndex(1);
        emit sort->activated(1);
        // The low-stock rows are still Arroz and Feijão. The second sort choice puts Feijão first.
        QCOMPARE(f.screen->listModel()->productAt(0).name, QStringLiteral("Feijão"));

        QTRY_VERIFY(f.find<QPushButton>("clearFiltersButton"));
        QTest::mouseClick(f.find<QPushButton>("clearFiltersButton"), Qt::LeftButton);
        // Clearing filters brings back all 3 products and removes the button again.
        QCOMPARE(f.screen->listModel()->rowCount(), 3);
        QTRY_VERIFY(!f.find<QPushButton>("clearFiltersButton"));

        // No product in the category: the empty state without a button,
        // inside the list area.
        QTRY_VERIFY(f.find<QPushButton>("categoryOption_3"));
        // Category 3 has no products, so the list empties while the filter still holds id 3.
        QTest::mouseClick(f.find<QPushButton>("categoryOption_3"), Qt::LeftButton);
        QTRY_VERIFY(f.emptyInListArea());
        QCOMPARE(f.find<QLabel>("productsEmptyText")->text(),
                 QStringLiteral("Nenhum produto encontrado"));
        // With no search text there is nothing to clear, so the clear-search button stays hidden.
        QVERIFY(!f.find<QPushButton>("clearSearchButton")->isVisible());
        QCOMPARE(f.screen->filter().categoryId, std::optional<qint64>(3));
    }

    // "Limpar tudo" is the way out of a list that a category and a search
    // together left empty: it clears the search as well, and the count reads
    // in the singular for one product.
    void clearAllClearsTheSearchToo() {
        Fixture f;
        QVERIFY(f.open(list(kShop)));
        QTRY_COMPARE(f.screen->listModel()->rowCount(), 3);
        // The count badge reads in the plural for 3 products.
        QCOMPARE(f.find<QLabel>("productCountBadge")->text(), QStringLiteral("3 produtos"));
        QTRY_VERIFY(f.find<QPushButton>("categoryOption_1"));
        QTest::mouseClick(f.find<QPushButton>("categoryOption_1"), Qt::LeftButton);
        QCOMPARE(f.screen->listModel()->rowCount(), 1);
        QCOMPARE(f.find<QLabel>("productCountBadge")->text(), QStringLiteral("1 produto"));
        // Category 1 leaves only Arroz, and "feij" does not match it, so the list empties. The
        // search still goes to the server.
        f.find<QLineEdit>("productSearchField")->setText(QStringLiteral("feij"));
        QTRY_VERIFY(f.emptyInListArea());
        QTRY_VERIFY(f.productSearches().contains(QStringLiteral("feij")));

        QTRY_VERIFY(f.find<QPushButton>("clearFiltersButton"));
        // One click resets the category and the search together, leaving the filter equal to a
        // default ProductFilter.
        QTest::mouseClick(f.find<QPushButton>("clearFiltersButton"), Qt::LeftButton);
        QCOMPARE(f.find<QLineEdit>("productSearchField")->text(), QString());
        QCOMPARE(f.screen->filter(), ProductFilter{});
        // The whole list comes back, from the server too.
        QTRY_COMPARE(f.screen->listModel()->rowCount(), 3);
        // The count is checked again once nothing is preparing or loading, so a late server answer
        // cannot shrink the list afterwards.
        QTRY_VERIFY(!f.screen->listModel()->isPreparing() &&
                    !provider<ProductsProvider>()->isLoading());
        QCOMPARE(f.screen->listModel()->rowCount(), 3);
        QVERIFY(!f.find<QWidget>("productsEmpty")->isVisible());
    }

    // A search or filter that leaves nothing keeps the toolbar, the search
    // field with its focus and every typed key, and the filter column; the
    // way back and "Atualizar" work. These were a dead end until a restart.
    void anEmptyNarrowedListIsNoDeadEnd_data() {
        // Each row gives the products the server holds, the way to narrow the list, the expected
        // empty or error text, and the control that leads back.
        QTest::addColumn<QList<QByteArray>>("products");
        QTest::addColumn<QString>("narrow");
        QTest::addColumn<QString>("emptyText");
        QTest::addColumn<QString>("wayBack");
        QTest::newRow("barcode scanned into the search")
            << kShop << "scan"
            << "Nenhum produto encontrado para \"7891000100103\""
            << "clearSearchButton";
        // Category 3 has no products, and clearing filters is the way back.
        QTest::newRow("category without products") << kShop << "categoryOption_3"
                                                   << "Nenhum produto encontrado"
                                                   << "clearFiltersButton";
        // abacate alone is never low, so the low-stock card empties the list, and a second click
        // on the same card turns the filter off.
        QTest::newRow("nothing low") << QList<QByteArray>{kShop[2]} << "lowStockCard"
                                     << "Nenhum produto encontrado"
                                     << "lowStockCard";
        // Category 1 is chosen and then disappears from the server's categories.
        QTest::newRow("category removed on the server") << kShop << "removedCategory"
                                                        << "Nenhum produto encontrado"
                                                        << "clearFiltersButton";
        // The second part of the scan meets a failing server. The way back is emptying the field.
        QTest::newRow("the server search fails during a scan") << kShop << "scanFails"
                                                               << "Erro ao "
                                                               << "typedAway";
    }
    void anEmptyNarrowedListIsNoDeadEnd() {
        QFETCH(QList<QByteArray>, products);
        QFETCH(QString, narrow);
        QFETCH(QString, emptyText);
        QFETCH(QString, wayBack);
        Fixture f;
        QVERIFY(f.open(list(products)));
        QTRY_COMPARE(f.state(), QStringLiteral("productsContent"));
        // Waiting for the last category button ensures every category button exists before any is
        // clicked.
        QTRY_VERIFY(f.find<QPushButton>("categoryOption_3"));
        // Keys sent to a null widget go to the focus widget, so the window must be active.
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        auto* field = f.find<QLineEdit>("productSearchField");
        StockInventoryActions actions;
        if (narrow.startsWith(u"scan")) {
            // The reader types into whatever has the focus, pausing as
            // readers do once the server has been asked.
            field->setFocus();
            QWidget* const focused = nullptr;  // keys go where the focus is
            // Every search answers with no products, so the scan ends in the empty state.
            f.backend.replace("GET", QStringLiteral("products.php"), list({}));
            // Keys sent to the focus let events through between them: on a
            // slow machine a search may go out after any of them, and a
            // failed one's retries may come after a later one.
            QTest::keyClicks(focused, QStringLiteral("7891"));
            // Waiting for the first part's search mimics the reader's pause.
            QTRY_VERIFY(f.productSearches().contains(QStringLiteral("7891")));
            if (narrow == u"scanFails")
                f.backend.replace("GET", QStringLiteral("products.php"),
                                  FakeReply::closeConnection());
            QTest::keyClicks(focused, QStringLiteral("000100103"));
            QTest::keyClick(focused, Qt::Key_Return);
            QTRY_VERIFY(f.productSearches().contains(QStringLiteral("7891000100103")));
            // No key is lost while searches go out, and the field keeps the focus.
            QCOMPARE(field->text(), QStringLiteral("7891000100103"));
            QVERIFY(field->hasFocus());
        } else if (narrow == u"removedCategory") {
            QTest::mouseClick(f.find<QPushButton>("categoryOption_1"), Qt::LeftButton);
            // Category 1 leaves Arroz, and the next answers drop Arroz and category 1 altogether.
            QCOMPARE(f.screen->listModel()->rowCount(), 1);
            f.backend.replace("GET", QStringLiteral("products.php"), list({kShop[1], kShop[2]}));
            f.backend.replace(
                "GET", QStringLiteral("categories.php"),
                FakeReply::json(200, R"({"success":true,"data":[{"id":2,"name":"Feijões"}]})"));
            awaitTask(provider<CategoriesProvider>()->loadCategories());
            // The button for category 1 goes once the categories reload. The filter, as the
            // expected empty state shows, still holds it.
            QTRY_VERIFY(!f.find<QPushButton>("categoryOption_1"));
            // Reloading the products tab reports no error; reloadTab gives nullopt on success.
            QCOMPARE(awaitTask(actions.reloadTab(0)), std::optional<QString>());
        } else {
            QTest::mouseClick(f.find<QPushButton>(qPrintable(narrow)), Qt::LeftButton);
        }
        if (narrow == u"scanFails") {
            // A failed search shows the error panel inside the list area rather than replacing the
            // whole page, and the field keeps its focus.
            QTRY_VERIFY(f.emptyInListArea("productsError"));
            QVERIFY(f.find<QLabel>("productsErrorText")->text().startsWith(emptyText));
            QVERIFY(field->hasFocus());
            f.window->grab().save(QStringLiteral("/tmp/stock_search_error_1280.png"));
        } else {
            QTRY_VERIFY(f.emptyInListArea());
            QCOMPARE(f.find<QLabel>("productsEmptyText")->text(), emptyText);
            // "Atualizar" keeps the page usable.
            QCOMPARE(awaitTask(actions.reloadTab(0)), std::optional<QString>());
            QTRY_VERIFY(f.emptyInListArea());
        }

        // The way back shows products.
        f.backend.replace("GET", QStringLiteral("products.php"), list(products));
        if (wayBack == u"typedAway") {
            // Select all and then Backspace empties the field, which sends the search away.
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(field, Qt::Key_Backspace);
        } else {
            QTRY_VERIFY(f.find<QPushButton>(qPrintable(wayBack)));
            QTest::mouseClick(f.find<QPushButton>(qPrintable(wayBack)), Qt::LeftButton);
        }
        // The way back must give rows, hide the empty panel and keep the list area showing.
        QTRY_VERIFY(f.screen->listModel()->rowCount() > 0);
        QTRY_VERIFY(!f.find<QWidget>("productsEmpty")->isVisible());
        QVERIFY(f.find<QWidget>("productsListArea")->isVisible());
    }

    // The page at the two common screen sizes, grid and list, with long
    // names, short SKUs, no pictures and the load-more cell; the pictures
    // are for looking at, the checks for what must be there.
    void looksAtCommonScreenSizes_data() {
        // The third row adds a smaller window than the two common sizes.
        QTest::addColumn<QSize>("size");
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
        QTest::newRow("900x600") << QSize(900, 600);
    }
    void looksAtCommonScreenSizes() {
        QFETCH(QSize, size);
        QList<QByteArray> items;
        // Every third product gets a long name. Stock i % 4 against a minimum of 2 mixes
        // out-of-stock (0), low (1 and 2) and ordinary (3) cards. SKUs are padded to three digits,
        // so product 7 gets MER-007.
        for (int i = 1; i <= 50; ++i)
            items.append(productJson(
                i,
                i % 3
                    ? QStringLiteral("Item %1").arg(i)
                    : QStringLiteral(
                          "Biscoito recheado de chocolate com morango e baunilha, pacote família "
                          "econômico com doze unidades sortidas para festas e lanches da tarde %1")
                          .arg(i),
                i % 4, 2, QStringLiteral(R"(,"sku":"MER-%1")").arg(i, 3, 10, QLatin1Char('0'))));
        Fixture f;
        f.window->resize(size);
        QVERIFY(f.open(list(items)));
        QTRY_COMPARE(f.state(), QStringLiteral("productsContent"));
        // The paged load is forced so the load-more cell appears after the 50 products.
        awaitTask(provider<ProductsProvider>()->loadProducts(true));
        ProductCatalogView* view = f.screen->catalogView();
        QTRY_VERIFY(view->isLoadMoreVisible());
        QVERIFY(f.find<QLabel>("productCountIcon")->isVisible());
        QCOMPARE(f.find<QLabel>("productCountBadge")->text(), QStringLiteral("50 produtos"));
        const QString tag = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        f.window->grab().save(QStringLiteral("/tmp/stock_grid_%1.png").arg(tag));
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        QTRY_VERIFY(view->loadMoreButton()->isVisible());
        f.window->grab().save(QStringLiteral("/tmp/stock_grid_end_%1.png").arg(tag));
        QTest::mouseClick(f.find<QPushButton>("listViewButton"), Qt::LeftButton);
        f.window->grab().save(QStringLiteral("/tmp/stock_list_%1.png").arg(tag));
        // No product has this text in its name, so the page must show its empty state inside the
        // list area.
        QTest::keyClicks(f.find<QLineEdit>("productSearchField"), QStringLiteral("7891000100103"));
        QTRY_VERIFY(f.emptyInListArea());
        f.window->grab().save(QStringLiteral("/tmp/stock_empty_search_%1.png").arg(tag));
    }

    void gridColumnsFollowTheWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // Each pair sits on one side of a width boundary. 800 gives 2 columns and 801 gives 3, and
        // every further 300 pixels adds one: 1101 gives 4, 1401 gives 5, up to 2001 giving 7.
        for (auto [w, c] : std::initializer_list<std::pair<int, int>>{{800, 2},
                                                                      {801, 3},
                                                                      {1100, 3},
                                                                      {1101, 4},
                                                                      {1400, 4},
                                                                      {1401, 5},
                                                                      {1700, 5},
                                                                      {1701, 6},
                                                                      {2000, 6},
                                                                      {2001, 7}})
            QTest::addRow("%d", w) << w << c;
    }
    void gridColumnsFollowTheWidth() {
        QFETCH(int, width);
        QFETCH(int, columns);
        // The static rule and a real view resized to the same width must agree, even with an empty
        // model.
        QCOMPARE(ProductCatalogView::columnsForWidth(width), columns);
        ProductListModel model;
        ProductCatalogView view;
        view.setModel(&model);
        view.resize(width, 600);
        view.show();
        QCOMPARE(view.columnCount(), columns);
    }

    // A page of products added below the cards in sight redraws none of
    // them: at 100,000 products a redraw at every page held the window. New
    // rows in sight, or the same rows from a reload, are drawn again.
    void aPageAddedOutOfSightRedrawsNothing() {
        // Builds products with ids from `from` on, named with the prefix and a four-digit number:
        // named(51, 2, "Produto ") gives "Produto 0051" and "Produto 0052".
        auto named = [](int from, int count, const QString& prefix) {
            QList<Product> out;
            for (int i = from; i < from + count; ++i)
                out.append(Product{
                    .id = i, .name = prefix + QStringLiteral("%1").arg(i, 4, 10, QChar('0'))});
            return out;
        };
        ProductListModel model;
        ProductCatalogView view;
        view.setModel(&model);
        view.resize(900, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        int paints = 0;
        PaintCounter counter(view.viewport(), &paints);
        // Three turns of the event loop let queued updates and paints run before paints are
        // counted.
        auto settled = [] {
            for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
        };
        ProductPages pages;
        pages.append(named(1, 50, QStringLiteral("Produto ")));
        model.setProducts(pages);
        // The first page must be drawn at least once before counting starts.
        QTRY_VERIFY(paints > 0);
        settled();

        paints = 0;
        // Products 51 to 100 follow "Produto 0050" and land below the cards in sight, so no paint
        // may follow.
        pages.append(named(51, 50, QStringLiteral("Produto ")));
        model.setProducts(pages);
        QTRY_COMPARE(model.rowCount(), 100);
        settled();
        QCOMPARE(paints, 0);
        // A nonzero scroll maximum shows the rows reach past the viewport, so the new page really
        // is out of sight.
        QVERIFY(view.verticalScrollBar()->maximum() > 0);

        // A row named "Abacate 0101" is expected among the cards in sight, so it must be drawn.
        pages.append(named(101, 1, QStringLiteral("Abacate ")));
        model.setProducts(pages);
        QTRY_VERIFY(paints > 0);
        settled();

        paints = 0;
        // The same products, handed over as a new single list, count as a reload and are drawn
        // again.
        ProductPages reloaded;
        reloaded.append(pages.toList());
        model.setProducts(reloaded);
        QTRY_VERIFY(paints > 0);
    }

    void loadMoreCellOnlyWithoutSearch() {
        Fixture f;
        QVERIFY(f.open(list(kShop)));
        QTRY_COMPARE(f.state(), QStringLiteral("productsContent"));
        // The paged load returns 50 products, which shows the load-more cell.
        f.backend.replace("GET", QStringLiteral("products.php"), manyProducts(50));
        awaitTask(provider<ProductsProvider>()->loadProducts(true));
        ProductCatalogView* view = f.screen->catalogView();
        QTRY_COMPARE(view->cellCount(), 51);
        QVERIFY(view->isLoadMoreVisible());
        // The next page comes back empty, which ends paging.
        f.backend.replace("GET", QStringLiteral("products.php"), manyProducts(0));
        QPushButton* more = view->loadMoreButton();
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        QTRY_VERIFY(more->isVisible());
        const int before = f.productRequests();
        QTest::mouseClick(more, Qt::LeftButton);
        QVERIFY(!more->isEnabled());  // one page only while it loads
        // The second click comes while the button is disabled and adds no request.
        QTest::mouseClick(more, Qt::LeftButton);
        // An empty page hides the load-more cell.
        QTRY_VERIFY(!view->isLoadMoreVisible());
        // A single request went out, and its offset equals the first page's size: 50 from 50.
        QCOMPARE(f.productRequests(), before + 1);
        QCOMPARE(QString::fromLatin1(f.backend.last().rawQuery),
                 QStringLiteral("limit=50&offset=50"));

        f.backend.replace("GET", QStringLiteral("products.php"), manyProducts(50));
        awaitTask(provider<ProductsProvider>()->loadProducts(true));
        QTRY_VERIFY(view->isLoadMoreVisible());
        // Once there is search text the load-more cell goes, even though paging had not ended.
        QTest::keyClicks(f.find<QLineEdit>("productSearchField"), QStringLiteral("Item"));
        QVERIFY(!view->isLoadMoreVisible());
    }

    void detailsSheetAddsToTheCart() {
        Fixture f;
        QVERIFY(f.open(list(kShop)));
        QTRY_COMPARE(f.state(), QStringLiteral("productsContent"));
        ProductCatalogView* view = f.screen->catalogView();
        QTest::mouseClick(f.find<QPushButton>("listViewButton"), Qt::LeftButton);
        QCOMPARE(view->mode(), ProductCatalogView::Mode::List);
        f.window->grab().save(QStringLiteral("/tmp/stock_list_1280.png"));
        // Rows by name: abacate, Arroz, Feijão.
        for (int i = 0; i < 3; ++i) {
            // In list mode, cell 0 is abacate each time, because adding to the cart leaves the
            // list unchanged.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cellRect(0).center());
            QTRY_VERIFY(f.find<QWidget>("productDetailsSheet"));
            auto* add = f.find<QPushButton>("addToCartButton");
            QCOMPARE(add->text(), QStringLiteral("Adicionar ao Carrinho"));
            if (i == 0) {
                QCOMPARE(f.find<QLabel>("detailsLocation")->text(), QStringLiteral("Corredor 2"));
                QCOMPARE(f.find<QLabel>("detailsPrice")->text(), QStringLiteral("R$ 10.00"));
                f.window->grab().save(QStringLiteral("/tmp/stock_details_1280.png"));
            }
            QTest::mouseClick(add, Qt::LeftButton);
            // Each add closes the sheet before the next click opens it again.
            QTRY_VERIFY(!f.find<QWidget>("productDetailsSheet"));
        }
        const QList<SaleItem> cart = provider<SalesProvider>()->saleItems();
        // Three adds of the same product merge into one cart line with quantity 3.
        QCOMPARE(cart.size(), 1);
        QCOMPARE(cart.first().quantity, 3.0);
        QCOMPARE(f.messageTexts(),
                 QStringList(3, QStringLiteral("abacate adicionado ao carrinho")));

        // Out of stock (and low): the button is off; the edit button still works.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cellRect(2).center());
        QTRY_VERIFY(f.find<QWidget>("productDetailsSheet"));
        QCOMPARE(f.find<QPushButton>("addToCartButton")->text(), QStringLiteral("Sem Estoque"));
        QVERIFY(!f.find<QPushButton>("addToCartButton")->isEnabled());
        QVERIFY(f.find<QLabel>("detailsLowStock"));
        // An empty SKU still shows its label, followed by nothing.
        QCOMPARE(f.find<QLabel>("detailsSku")->text(), QStringLiteral("SKU: "));
        QVERIFY(f.find<QPushButton>("editProductButton")->isEnabled());

        f.messages.clear();
        // products() keeps the server's order (Arroz, Feijão, abacate), so index 1 is Feijão.
        // Adding it outside the sheet shows the out-of-stock text and leaves the cart at one line.
        f.screen->_addToCart(provider<ProductsProvider>()->products()[1]);
        QTRY_VERIFY(f.find<QLabel>("outOfStockText"));
        QCOMPARE(f.find<QLabel>("outOfStockText")->text(),
                 QStringLiteral("O produto \"Feijão\" não possui estoque disponível para venda."));
        QCOMPARE(provider<SalesProvider>()->saleItems().size(), 1);
    }

    // A price that is no money shows as "Preço inválido" in the catalogue
    // and on the details sheet, whose button says why it cannot be sold;
    // added any other way, it is refused with a message and the cart keeps
    // its total.
    void unpricedProductIsShownAndRefused() {
        Fixture f;
        // Two prices that are not sellable: the string "NaN" and a negative amount.
        const QList<QByteArray> shop = {
            R"({"id":5,"name":"Caneta","sale_price":"NaN","stock_quantity":9,"min_stock":1})",
            R"({"id":6,"name":"Lápis","sale_price":-2.5,"stock_quantity":9,"min_stock":1})"};
        QVERIFY(f.open(list(shop)));
        QTRY_COMPARE(f.state(), QStringLiteral("productsContent"));
        // Arroz at 10 is in the cart beforehand, so its total can be checked afterwards as 1000
        // cents.
        provider<SalesProvider>()->addItem(
            SaleItem{.productId = 1, .productName = QStringLiteral("Arroz"), .unitPrice = 10});
        ProductCatalogView* view = f.screen->catalogView();
        for (const QSize size : {QSize(1366, 768), QSize(1920, 1080), QSize(900, 600)}) {
            f.window->resize(size);
            QTRY_COMPARE(f.window->size(), size);
            QCoreApplication::processEvents();
            f.window->grab().save(QStringLiteral("/tmp/stock_unpriced_%1.png").arg(size.width()));
        }
        // Cell 0 is Caneta, whose name sorts before Lápis.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cellRect(0).center());
        QTRY_VERIFY(f.find<QWidget>("productDetailsSheet"));
        QCOMPARE(f.find<QLabel>("detailsPrice")->text(), QStringLiteral("Preço inválido"));
        QCOMPARE(f.find<QPushButton>("addToCartButton")->text(), QStringLiteral("Preço Inválido"));
        QVERIFY(!f.find<QPushButton>("addToCartButton")->isEnabled());
        f.window->grab().save(QStringLiteral("/tmp/stock_unpriced_details.png"));

        // Both products fail hasSellablePrice, and each is refused when added directly.
        for (const Product& p : provider<ProductsProvider>()->products()) {
            QVERIFY(!hasSellablePrice(p));
            f.screen->_addToCart(p);
        }
        QTRY_VERIFY(f.messageTexts().contains(QStringLiteral(
            "Preço inválido: o produto \"Caneta\" não pode ser vendido. Corrija o preço de "
            "venda no estoque.")));
        QCOMPARE(provider<SalesProvider>()->saleItems().size(), 1);
        // The cart still holds Arroz alone, at 1000 cents.
        QCOMPARE(provider<SalesProvider>()->finalAmountCents(), qint64(1000));
    }

    void innerTabsReloadTheirLists() {
        Fixture f;
        QVERIFY(f.open(list(kShop)));
        QTRY_COMPARE(f.state(), QStringLiteral("productsContent"));
        QTRY_COMPARE(f.backend.count("GET", QStringLiteral("categories.php")), 1);
        // Every first load done: one still in flight would take a tab
        // change's or the reload's request for its own.
        QTRY_VERIFY(!provider<CategoriesProvider>()->isLoading() &&
                    !provider<GridsProvider>()->isLoading());
        auto* tabs = f.find<QTabBar>("stockTabs");
        // Tab 1 reloads the categories when chosen, giving a second request.
        tabs->setCurrentIndex(1);
        QCOMPARE(f.screen->currentTabIndex(), 1);
        QTRY_COMPARE(f.backend.count("GET", QStringLiteral("categories.php")), 2);
        // Tab 3 holds the stock movements.
        tabs->setCurrentIndex(3);
        // The tab change and the movements tab's own first frame each ask.
        QTRY_COMPARE(f.backend.count("GET", QStringLiteral("stock_movements.php")), 2);
        const int products = f.productRequests();
        // Going back to tab 0 sends no products request, and every setCurrentIndex counted one tab
        // change.
        tabs->setCurrentIndex(0);
        QCOMPARE(f.tabChanges, 3);
        QCOMPARE(f.productRequests(), products);

        // The main window's "Atualizar" reloads the list of the inner tab.
        StockInventoryActions actions;
        // reloadTab(0) reloads the products list and returns nullopt when it succeeds.
        QCOMPARE(awaitTask(actions.reloadTab(0)), std::optional<QString>());
        QCOMPARE(f.productRequests(), products + 1);
        f.backend.replace("GET", QStringLiteral("grids.php"), FakeReply::closeConnection());
        // A failing grids reload on tab 2 comes back as error text rather than nullopt.
        const std::optional<QString> error = awaitTask(actions.reloadTab(2));
        QVERIFY(error && error->startsWith(QStringLiteral("Erro ao carregar grades: ")));
    }

    // The inner tabs behind the stock list are built on later turns: one
    // chosen before its turn shows at once, and the others come all the same.
    void aTabChosenBeforeItsTurnShowsAtOnce() {
        Fixture f;
        f.backend.on("GET", QStringLiteral("products.php"), list(kShop));
        // The screen is built by hand, without open(), so the tab is chosen before the window has
        // had any turn of the event loop.
        f.screen = new ProductsScreen([&f] { ++f.tabChanges; });
        f.window->navigator()->setRoot(f.screen);
        f.window->show();
        f.find<QTabBar>("stockTabs")->setCurrentIndex(2);
        // The chosen tab exists and shows at once, before its turn to be built.
        auto* grids = f.find<QWidget>("gridsTab");
        QVERIFY(grids);
        QVERIFY(grids->isVisible());
        QTRY_VERIFY(f.find<QWidget>("categoriesTab") && f.find<QWidget>("stockMovementsScreen"));
        // The tabs built later do not take the view away from the chosen one.
        QVERIFY(grids->isVisible());
        f.find<QTabBar>("stockTabs")->setCurrentIndex(1);
        QVERIFY(f.find<QWidget>("categoriesTab")->isVisible());
    }

    void stockFilterSheet() {
        Fixture f;
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        auto* products = provider<ProductsProvider>();
        // Categories are loaded and category 2 is chosen before the sheet opens, so the sheet
        // starts on Feijões.
        awaitTask(provider<CategoriesProvider>()->loadCategories());
        products->filterByCategory(2);
        showStockFilterSheet(f.window.get());
        QTRY_VERIFY(f.find<QWidget>("stockFilterSheet"));
        auto* category = f.find<QComboBox>("categoryChoice");
        QCOMPARE(category->currentText(), QStringLiteral("Feijões"));
        QCOMPARE(category->itemText(0), QStringLiteral("Todas as categorias"));
        auto* low = f.find<QCheckBox>("lowStockOnlyCheck");
        auto* out = f.find<QCheckBox>("outOfStockOnlyCheck");
        // The click at x = 8 lands on the checkbox's box rather than on its text.
        QTest::mouseClick(low, Qt::LeftButton, {}, QPoint(8, low->height() / 2));
        QVERIFY(products->showLowStockOnly());
        // Out-of-stock and low-stock exclude each other: checking one unchecks the other in both
        // the box and the provider.
        QTest::mouseClick(out, Qt::LeftButton, {}, QPoint(8, out->height() / 2));
        QVERIFY(out->isChecked());
        QVERIFY(!low->isChecked());
        QVERIFY(!products->showLowStockOnly());
        // The sheet's own clear button resets the category and the stock filters and closes the
        // sheet.
        QTest::mouseClick(f.find<QPushButton>("clearFiltersButton"), Qt::LeftButton);
        QVERIFY(!products->selectedCategoryId() && !products->showOutOfStockOnly());
        QTRY_VERIFY(!f.find<QWidget>("stockFilterSheet"));
    }

    // The export flow: no products shown stops it before the options sheet;
    // cancelling says nothing; a written file is named with its folder (the
    // Downloads folder, made when the home has none); nothing to export is
    // said as such.
    void exportFlow() {
        // The temporary home has no Downloads folder, so the export must create one.
        QTemporaryDir home;  // a home without Downloads
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", home.path().toLocal8Bit());
        // The fixed time gives the file name its stamp, 2025-03-01_14-05-09.
        clock_source::setNowForTesting(DateTime::local(2025, 3, 1, 14, 5, 9));
        // HOME and the clock are restored even if a check fails early.
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", savedHome);
            clock_source::setNowForTesting(std::nullopt);
        });
        Fixture f;
        // With no products the page is in its empty state, and the export stops before its options
        // sheet.
        QVERIFY(f.open(list({})));
        QTRY_COMPARE(f.state(), QStringLiteral("productsEmpty"));
        awaitTask(f.screen->exportToExcel());
        QCOMPARE(f.messageTexts(), QStringList{"Nenhum produto encontrado para exportar"});
        QVERIFY(!f.find<QWidget>("exportOptionsSheet"));
        QVERIFY(!f.screen->isExporting());

        f.backend.replace("GET", QStringLiteral("products.php"), list(kShop));
        awaitTask(provider<ProductsProvider>()->loadAllProducts());
        QTRY_COMPARE(f.state(), QStringLiteral("productsContent"));
        // Waits for the options sheet and the chosen button to be visible, then clicks it.
        const auto choose = [&f](const char* option) {
            QTRY_VERIFY(f.find<QWidget>("exportOptionsSheet"));
            QTRY_VERIFY(f.find<QPushButton>(option) && f.find<QPushButton>(option)->isVisible());
            QTest::mouseClick(f.find<QPushButton>(option), Qt::LeftButton);
        };

        f.messages.clear();
        const int changes = f.tabChanges;
        // The task stays open while the options sheet waits for a choice.
        QCoro::Task<> exporting = f.screen->exportToExcel();
        QVERIFY(f.screen->isExporting());
        QCOMPARE(f.tabChanges, changes + 1);  // the main window redraws its export action
        QTRY_VERIFY(f.find<QLabel>("exportOptionDescription_filtered"));
        QCOMPARE(f.find<QLabel>("exportOptionDescription_filtered")->text(),
                 QStringLiteral("Estoque da busca atual"));
        // Cancelling ends the task with no message and clears the exporting flag.
        choose("exportCancelButton");
        awaitTask(std::move(exporting));
        QVERIFY(!f.screen->isExporting());
        QCOMPARE(f.messageTexts(), QStringList());

        // Low stock: Arroz (3 of 3) and Feijão (0 of 2).
        QCoro::Task<> lowStock = f.screen->exportToExcel();
        choose("exportOption_low_stock");
        awaitTask(std::move(lowStock));
        QTRY_VERIFY(f.find<QLabel>("exportSavedFile"));
        QCOMPARE(f.find<QLabel>("exportSavedFile")->text(),
                 QStringLiteral("Arquivo salvo: produtos_estoque_baixo_2025-03-01_14-05-09.xlsx"));
        // The file lies in the Downloads folder that was just made under the temporary home.
        QVERIFY(QFile::exists(home.filePath(
            QStringLiteral("Downloads/produtos_estoque_baixo_2025-03-01_14-05-09.xlsx"))));
        QCOMPARE(f.find<QLabel>("exportSavedFolder")->text(),
                 QStringLiteral("Pasta: ") +
                     QDir::toNativeSeparators(home.filePath(QStringLiteral("Downloads"))));
        f.window->grab().save(QStringLiteral("/tmp/stock_export_done_1280.png"));
        QVERIFY(!f.screen->isExporting());
        // Once done, the progress indicator is hidden.
        QVERIFY(!f.find<QWidget>("exportProgress")->isVisible());

        // Nothing near expiry: no file, and a warning that says so.
        f.messages.clear();
        // No product near expiry gives no file and a warning-coloured message.
        QCoro::Task<> expiring = f.screen->exportToExcel();
        choose("exportOption_expiring");
        awaitTask(std::move(expiring));
        QCOMPARE(f.messageTexts(),
                 QStringList{"Nenhum produto próximo do vencimento para exportar"});
        QCOMPARE(f.messages.last().colour, AppTheme::warning);

        // No home at all: the failure says what failed.
        f.messages.clear();
        // With HOME unset, the export cannot find a Downloads folder and reports both variables as
        // missing.
        qunsetenv("HOME");
        QCoro::Task<> nowhere = f.screen->exportToExcel();
        choose("exportOption_filtered");
        awaitTask(std::move(nowhere));
        QCOMPARE(f.messageTexts(),
                 QStringList{"Erro ao exportar produtos: não foi possível determinar a pasta "
                             "Downloads (HOME e USERPROFILE ausentes)"});
    }

    void movementFilterSheet() {
        Fixture f;
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        auto* movements = provider<StockMovementsProvider>();
        auto* sheet = new MovementFilterSheet(movements);
        // The picker is replaced with a stub. It checks the offered range, from 2020-01-01 to
        // today with today preselected, and answers 2024-03-05.
        sheet->setDatePicker([](QWidget*, QDate initial, QDate first, QDate last,
                                std::function<void(std::optional<QDate>)> done) {
            QCOMPARE(initial, QDate::currentDate());
            QCOMPARE(first, QDate(2020, 1, 1));
            QCOMPARE(last, QDate::currentDate());
            done(QDate(2024, 3, 5));
        });
        openModalBottomSheet(sheet, BottomSheetOptions{}, f.window.get());
        QTRY_VERIFY(sheet->isVisible());
        auto* type = f.find<QComboBox>("movementTypeChoice");
        // setCurrentIndex does not emit activated, so the signal is emitted by hand. Index 1 asks
        // for movement_type=in.
        type->setCurrentIndex(1);
        emit type->activated(1);
        QTRY_COMPARE(f.backend.count("GET", QStringLiteral("stock_movements.php")), 1);
        QCOMPARE(QString::fromLatin1(f.backend.last().rawQuery),
                 QStringLiteral("limit=50&offset=0&movement_type=in"));
        // Clicking the start field goes through the stub, which fills it and triggers a second
        // request.
        QTest::mouseClick(f.find<QLineEdit>("startDateField"), Qt::LeftButton);
        QCOMPARE(f.find<QLineEdit>("startDateField")->text(), QStringLiteral("2024-03-05"));
        QTRY_COMPARE(f.backend.count("GET", QStringLiteral("stock_movements.php")), 2);
        // Clearing resets the date and the type, keeps the sheet open and triggers a third
        // request.
        QTest::mouseClick(f.find<QPushButton>("clearMovementFiltersButton"), Qt::LeftButton);
        QCOMPARE(f.find<QLineEdit>("startDateField")->text(), QString());
        QCOMPARE(type->currentIndex(), 0);
        QVERIFY(sheet->isVisible());  // "Limpar" keeps the sheet open
        QTRY_COMPARE(f.backend.count("GET", QStringLiteral("stock_movements.php")), 3);
    }

    // The movement filter's own calendar showed English names and week
    // numbers; it is the forms' picker, in Portuguese, seven columns wide.
    void movementDatePickerIsInPortuguese() {
        Fixture f;
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        showMovementFilterSheet(f.window.get());
        QTRY_VERIFY(f.find<QLineEdit>("startDateField") &&
                    f.find<QLineEdit>("startDateField")->isVisible());
        QTest::mouseClick(f.find<QLineEdit>("startDateField"), Qt::LeftButton);
        QTRY_VERIFY(f.find<QCalendarWidget>("datePickerCalendar") &&
                    f.find<QCalendarWidget>("datePickerCalendar")->isVisible());
        auto* calendar = f.find<QCalendarWidget>("datePickerCalendar");
        const QLocale portuguese(QLocale::Portuguese, QLocale::Brazil);
        const QDate today = QDate::currentDate();
        // qt_calendar_monthbutton and qt_calendar_calendarview are the object names
        // QCalendarWidget gives its own month button and day table.
        auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
        QVERIFY(month);
        QCOMPARE(month->text(), portuguese.standaloneMonthName(today.month()));
        auto* days = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
        QVERIFY(days);
        QCOMPARE(days->model()->columnCount(), 7);  // no week-number column
        // The header's first cell must be the short Portuguese name of the calendar's first day of
        // the week.
        const Qt::DayOfWeek first = calendar->firstDayOfWeek();
        QCOMPARE(days->model()->index(0, 0).data().toString(),
                 portuguese.dayName(first, QLocale::ShortFormat));
        f.window->grab().save(QStringLiteral("/tmp/movement_date_picker.png"));
        // Return picks the selected day, which starts as today, and writes it to the field as
        // yyyy-MM-dd.
        QTest::keyClick(days, Qt::Key_Return);
        QTRY_COMPARE(f.find<QLineEdit>("startDateField")->text(),
                     today.toString(QStringLiteral("yyyy-MM-dd")));
    }

    // The add action opens the new-product form in the side panel; a product
    // saved there reloads the whole list.
    void addProductOpensTheFormAndReloads() {
        Fixture f;
        QVERIFY(f.open(list(kShop)));
        QTRY_COMPARE(f.state(), QStringLiteral("productsContent"));
        // Saving the new product posts to create_product.php, which answers with the new id.
        f.backend.on("POST", QStringLiteral("create_product.php"),
                     FakeReply::json(200, R"({"success":true,"data":{"id":9}})"));
        // The task stays open until the form is done with, and the panel is the top route of the
        // overlay host.
        auto adding = f.screen->openAddProductForm();
        ModalRoute* panel = f.window->overlayHost()->topRoute();
        QVERIFY(panel);
        QCOMPARE(panel->objectName(), QStringLiteral("productAddPanel"));
        QVERIFY(panel->findChild<ProductAddScreen*>());
        const int loads = f.productRequests();
        // Only the name and the sale price are filled in before saving.
        for (const auto& [name, text] :
             {std::pair{"productNameField", "Sal"}, std::pair{"productSalePriceField", "3"}})
            QTest::keyClicks(
                panel->findChild<CustomTextField*>(QString::fromLatin1(name))->lineEdit(), text);
        QTest::mouseClick(panel->findChild<QAbstractButton*>(QStringLiteral("productSaveButton")),
                          Qt::LeftButton);
        awaitTask(std::move(adding));
        // After saving, one full load follows, with a limit of 1000 from offset 0.
        QCOMPARE(f.productRequests(), loads + 1);
        QCOMPARE(QString::fromLatin1(f.backend.last().rawQuery),
                 QStringLiteral("limit=1000&offset=0"));
    }
};

// QTEST_MAIN builds the application object and runs every private slot in turn.
QTEST_MAIN(TestProductsScreen)
#include "tst_products_screen.moc"
