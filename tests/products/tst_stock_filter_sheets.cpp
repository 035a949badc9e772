// The two filter sheets of the stock section: each entry and each picked date
// goes to its model at once (the movements reload with it), and closing a
// sheet keeps the filters as they stand.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "await_task.h"
#include "fake_backend.h"
#include "program_look.h"
#include "providers/auth_provider.h"
#include "providers/categories_provider.h"
#include "providers/products_provider.h"
#include "providers/provider_registry.h"
#include "providers/stock_movements_provider.h"
#include "screens/products/stock_filter_sheets.h"
#include "test_support.h"
#include "widgets/common/app_window.h"
#include "widgets/common/navigator.h"
#include "window_fixture.h"

using namespace std::chrono_literals;

namespace {

class Fixture {
public:
    // The initializer list can pass backend to transport only because backend is declared before
    // transport, so it is already constructed. The default 1280x800 size is overridden only by the
    // layout test, which asks for 900x600.
    explicit Fixture(QSize size = QSize(1280, 800)) : transport(backend) {
        auto& registry = ProviderRegistry::instance();
        registry.registerProvider<AuthProvider>();
        registry.registerProvider<ProductsProvider>();
        registry.registerProvider<CategoriesProvider>();
        registry.registerProvider<StockMovementsProvider>();
        // Three categories are stubbed, so the category choice has four entries: the "all
        // categories" entry plus these three. The test checks for exactly that count.
        backend.on("GET", QStringLiteral("categories.php"),
                   FakeReply::json(200, R"({"success":true,"data":[{"id":1,"name":"Grãos"},)"
                                        R"({"id":2,"name":"Feijões"},{"id":3,"name":"Vazia"}]})"));
        // An empty page with total 0 is served to every movement request, so each reload a filter
        // triggers finishes at once and leaves no rows.
        backend.on("GET", QStringLiteral("stock_movements.php"),
                   FakeReply::json(200, R"({"success":true,"data":{"movements":[],"total":0}})"));
        window = std::make_unique<AppWindow>();
        window->resize(size);
        window->navigator()->setRoot(
            ui_test::standIn(QStringLiteral("page"), QStringLiteral("Estoque")));
        window->show();
    }
    // The window and its sheets are destroyed before the registry is cleared, which is the reverse
    // of the order the constructor set them up in.
    ~Fixture() {
        window.reset();
        ProviderRegistry::instance().clear();
    }

    // Looks up a descendant of the window by object name. It returns null when no such widget
    // exists, which is how the tests see that a sheet has closed.
    template <typename T = QWidget>
    T* find(const char* name) const {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    // Counts only GET requests to stock_movements.php, so category loads do not disturb the
    // numbers the tests expect.
    int movementRequests() const {
        return backend.count("GET", QStringLiteral("stock_movements.php"));
    }
    // Reads the last request of any kind, so it is called only right after a movement request has
    // been confirmed.
    QString lastQuery() const { return QString::fromLatin1(backend.last().rawQuery); }

    FakeBackend backend;
    TransportUnderTest transport;
    std::unique_ptr<AppWindow> window;
};

// In Qt, setCurrentIndex alone does not emit activated, because that signal is meant for user
// picks. It is emitted here by hand so the sheet reacts as it would to a real choice.
void choose(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index);
}

}  // namespace

class TestStockFilterSheets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setUpLook(); }
    // Runs after each test function, when that function's Fixture has already cleared the
    // registry. Clearing it again keeps any provider from carrying over into the next case.
    void cleanup() { ProviderRegistry::instance().clear(); }

    // Each entry of "Categoria" stands for its category; the first for none.
    // "Aplicar Filtros" closes the sheet and the choice is shown again on the
    // next opening.
    void categoryEntries_data() {
        // "before" is the category filter set before the sheet opens, "entry" is the row picked,
        // and "filter" is the category id the products provider must hold afterwards. An empty
        // optional means no category.
        QTest::addColumn<std::optional<qint64>>("before");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("label");
        QTest::addColumn<std::optional<qint64>>("filter");
        // Each row starts from a filter other than the one it picks, so every choice is a real
        // change. For example, the first row goes from category 2 to none.
        QTest::newRow("all categories")
            << std::optional<qint64>(2) << 0 << "Todas as categorias" << std::optional<qint64>();
        QTest::newRow("first category")
            << std::optional<qint64>() << 1 << "Grãos" << std::optional<qint64>(1);
        QTest::newRow("last category")
            << std::optional<qint64>(1) << 3 << "Vazia" << std::optional<qint64>(3);
    }
    void categoryEntries() {
        QFETCH(std::optional<qint64>, before);
        QFETCH(int, entry);
        QFETCH(QString, label);
        QFETCH(std::optional<qint64>, filter);
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        auto* products = provider<ProductsProvider>();
        // The categories are loaded before the sheet opens, so its combo box is filled when it is
        // built.
        awaitTask(provider<CategoriesProvider>()->loadCategories());
        products->filterByCategory(before);

        showStockFilterSheet(f.window.get());
        QTRY_VERIFY(f.find("stockFilterSheet"));
        auto* category = f.find<QComboBox>("categoryChoice");
        QCOMPARE(category->count(), 4);
        QCOMPARE(category->itemText(entry), label);
        choose(category, entry);
        // The filter is already set the moment the entry is chosen, before "Aplicar Filtros" is
        // pressed.
        QCOMPARE(products->selectedCategoryId(), filter);

        QTest::mouseClick(f.find<QPushButton>("applyFiltersButton"), Qt::LeftButton);
        QTRY_VERIFY(!f.find("stockFilterSheet"));
        QCOMPARE(products->selectedCategoryId(), filter);
        // The sheet is opened a second time and its combo box is looked up again by name. The
        // current text it shows must therefore come from the filter the provider kept.
        showStockFilterSheet(f.window.get());
        QTRY_VERIFY(f.find("stockFilterSheet"));
        QCOMPARE(f.find<QComboBox>("categoryChoice")->currentText(), label);
    }

    // The five movement types, each with its code; choosing one reloads the
    // movements from the first page at once.
    void movementTypeEntries_data() {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("label");
        QTest::addColumn<std::optional<QString>>("code");
        QTest::addColumn<QString>("query");
        // With no type chosen, the query carries no movement_type parameter at all. Each query
        // starts again at offset 0 with 50 records per page.
        QTest::newRow("all types")
            << 0 << "Todos os tipos" << std::optional<QString>() << "limit=50&offset=0";
        QTest::newRow("in") << 1 << "Entrada" << std::optional<QString>("in")
                            << "limit=50&offset=0&movement_type=in";
        QTest::newRow("out") << 2 << "Saída" << std::optional<QString>("out")
                             << "limit=50&offset=0&movement_type=out";
        QTest::newRow("adjustment") << 3 << "Ajuste" << std::optional<QString>("adjustment")
                                    << "limit=50&offset=0&movement_type=adjustment";
        QTest::newRow("transfer") << 4 << "Transferência" << std::optional<QString>("transfer")
                                  << "limit=50&offset=0&movement_type=transfer";
    }
    void movementTypeEntries() {
        QFETCH(int, entry);
        QFETCH(QString, label);
        QFETCH(std::optional<QString>, code);
        QFETCH(QString, query);
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        auto* movements = provider<StockMovementsProvider>();
        // Start from another type, so that every entry is a change.
        movements->filterByMovementType(entry == 1 ? QStringLiteral("out") : QStringLiteral("in"));
        // Waiting for this first reload to finish makes the next request, number 2, belong to the
        // sheet's choice alone. Otherwise the setup reload could be counted in its place.
        QTRY_COMPARE(f.movementRequests(), 1);
        QTRY_VERIFY(!movements->isLoading());

        showMovementFilterSheet(f.window.get());
        QTRY_VERIFY(f.find("movementFilterSheet"));
        auto* type = f.find<QComboBox>("movementTypeChoice");
        // Five entries: "all types" plus the four movement codes in the rows above.
        QCOMPARE(type->count(), 5);
        QCOMPARE(type->itemText(entry), label);
        choose(type, entry);
        QCOMPARE(movements->movementType(), code);
        QTRY_COMPARE(f.movementRequests(), 2);
        QCOMPARE(f.lastQuery(), query);
        QCOMPARE(type->currentText(), label);
        // No reply left outstanding for the next case's backend.
        QTRY_VERIFY(!movements->isLoading());
    }

    // A picked date goes out as yyyy-MM-dd at once and shows in its field;
    // a cancelled picker changes nothing; "Aplicar Filtros" keeps the dates.
    void pickedDates_data() {
        QTest::addColumn<bool>("start");
        QTest::addColumn<std::optional<QDate>>("picked");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("query");
        QTest::newRow("start date, one-digit month and day")
            << true << std::optional<QDate>(QDate(2024, 3, 5)) << "2024-03-05"
            << "limit=50&offset=0&start_date=2024-03-05";
        QTest::newRow("end date, the earliest day")
            << false << std::optional<QDate>(QDate(2020, 1, 1)) << "2020-01-01"
            << "limit=50&offset=0&end_date=2020-01-01";
        // A cancelled picker sends no request, so the query column is never read for these two
        // rows.
        QTest::newRow("start date, picker cancelled") << true << std::optional<QDate>() << ""
                                                      << "";
        QTest::newRow("end date, picker cancelled") << false << std::optional<QDate>() << ""
                                                    << "";
    }
    void pickedDates() {
        QFETCH(bool, start);
        QFETCH(std::optional<QDate>, picked);
        QFETCH(QString, shown);
        QFETCH(QString, query);
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        auto* movements = provider<StockMovementsProvider>();
        showMovementFilterSheet(f.window.get());
        QTRY_VERIFY(f.find("movementFilterSheet"));
        // Counts how often the sheet asks for a picker. Each click must ask exactly once.
        int asked = 0;
        // Replaces the sheet's date dialog with a stub. The stub checks the range the sheet offers
        // (from 2020-01-01 to today, starting at today) and answers at once with "picked", where
        // an empty optional stands for a cancelled picker.
        f.find<MovementFilterSheet>("movementFilterSheet")
            ->setDatePicker([&](QWidget*, QDate initial, QDate first, QDate last,
                                std::function<void(std::optional<QDate>)> done) {
                ++asked;
                QCOMPARE(initial, QDate::currentDate());
                QCOMPARE(first, QDate(2020, 1, 1));
                QCOMPARE(last, QDate::currentDate());
                done(picked);
            });
        auto* field = f.find<QLineEdit>(start ? "startDateField" : "endDateField");
        QTest::mouseClick(field, Qt::LeftButton);
        // The stub answers before returning, so the count can be checked right after the click
        // with no waiting.
        QCOMPARE(asked, 1);
        QCOMPARE(field->text(), shown);
        const std::optional<QString> stored = start ? movements->startDate() : movements->endDate();
        // A cancelled pick leaves no stored date, and value_or turns that into an empty string to
        // match the empty "shown" value.
        QCOMPARE(stored.value_or(QString()), shown);
        if (picked) {
            QTRY_COMPARE(f.movementRequests(), 1);
            QCOMPARE(f.lastQuery(), query);
        }
        // Picking one date must leave the other field empty.
        QCOMPARE(f.find<QLineEdit>(start ? "endDateField" : "startDateField")->text(), QString());

        QTest::mouseClick(f.find<QPushButton>("applyFiltersButton"), Qt::LeftButton);
        QTRY_VERIFY(!f.find("movementFilterSheet"));
        QCOMPARE((start ? movements->startDate() : movements->endDate()).value_or(QString()),
                 shown);
        // "Aplicar Filtros" sends no request of its own: the count stays at 1 after a pick and at
        // 0 after a cancel.
        QCOMPARE(f.movementRequests(), picked ? 1 : 0);
        QTRY_VERIFY(!movements->isLoading());
    }

    // Both sheets fit the smallest window with every control reachable.
    void sheetsFitTheSmallestWindow_data() {
        QTest::addColumn<bool>("movements");
        QTest::newRow("stock filter") << false;
        QTest::newRow("movement filter") << true;
    }
    void sheetsFitTheSmallestWindow() {
        QFETCH(bool, movements);
        // 900x600 is the smallest window this test covers. Both sheets must fit inside it.
        Fixture f(QSize(900, 600));
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        if (movements)
            showMovementFilterSheet(f.window.get());
        else
            showStockFilterSheet(f.window.get());
        const char* name = movements ? "movementFilterSheet" : "stockFilterSheet";
        QTRY_VERIFY(f.find(name));
        QWidget* sheet = f.find(name);
        QTRY_VERIFY(sheet->isVisible());
        // Lets pending layout and paint events run before the snapshot and the geometry checks
        // read sizes.
        QCoreApplication::processEvents();
        ui_test::snapshot(
            f.window.get(),
            QStringLiteral("stock_filter_sheet_%1").arg(movements ? "movements" : "stock"));
        const QRect window = f.window->rect();
        for (QWidget* control : sheet->findChildren<QWidget*>()) {
            // Only controls that can take focus are checked, since Qt::NoFocus is 0. Labels and
            // containers are skipped this way.
            if (!control->isVisible() || !control->focusPolicy()) continue;
            // Maps the control's top-left corner into window coordinates, so its whole rectangle
            // can be compared with the window's rectangle.
            const QRect r(control->mapTo(f.window.get(), QPoint(0, 0)), control->size());
            QVERIFY2(window.contains(r), qPrintable(control->objectName()));
            // A control squeezed below its minimum size hint height counts as a failure, even when
            // it lies inside the window.
            QVERIFY2(control->height() >= control->minimumSizeHint().height(),
                     qPrintable(control->objectName()));
        }
    }
};

// QTEST_MAIN creates a full QApplication, which the widget tests need.
QTEST_MAIN(TestStockFilterSheets)
#include "tst_stock_filter_sheets.moc"
