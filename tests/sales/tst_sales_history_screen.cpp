// The sales history page and the receipt, driven offscreen against the fake
// backend: listing, search, filters, paging, the row actions with their
// messages, and resuming a sale into the cart from both pages.
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include "hang_wait.h"
#include "models/sale_history_item.h"
#include "providers/auth_provider.h"
#include "providers/products_provider.h"
#include "providers/provider_registry.h"
#include "providers/sales_changes.h"
#include "providers/sales_history_model.h"
#include "providers/sales_history_provider.h"
#include "providers/sales_provider.h"
#include "screens/sales/sale_invoice_screen.h"
#include "screens/sales/sales_history_screen.h"
#include "screens/sales/sales_history_table.h"
#include "screens/sales/sales_screen.h"
#include "screens/sales/sales_section_tabs.h"
#include "utils/ordered_json.h"
#include "widgets/common/app_window.h"
#include "widgets/common/elided_text.h"
#include "widgets/common/modal_route.h"
#include "widgets/common/navigator.h"
#include "widgets/common/overlay_host.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/windows_custom_header.h"
#include "widgets/theme/app_theme.h"
#include "window_fixture.h"

using namespace ui_test;
using Action = SalesHistoryTable::Action;

namespace {

// Path of the listing endpoint; each test counts its GETs through the fake backend to tell how
// many loads the screen sent.
const QString kList = QStringLiteral("list_sales.php");
// Path the tests expect both cancel and permanent delete to be posted to; the cancel test tells a
// cancel apart by its body, which carries "action":"cancel".
const QString kCancel = QStringLiteral("cancel_sale.php");

// Builds one sale as raw JSON text in which only id and status vary; amount and date are always
// the same. `extra` is spliced in as further fields with no braces of its own, so sale(3,
// "pending", "\"customer_name\":\"Ana\"") ends in ...,"customer_name":"Ana"}. `status` is pasted
// in as is, so it must hold no quote.
QByteArray sale(qint64 id, const char* status, const QByteArray& extra = {}) {
    QByteArray json = "{\"id\":" + QByteArray::number(id) + ",\"status\":\"" + status +
                      "\",\"final_amount\":45.9,\"sale_date\":\"2024-03-10T15:30:00Z\"";
    // An empty `extra` adds nothing, so no dangling comma is left before the closing brace.
    if (!extra.isEmpty()) json += "," + extra;
    return json + "}";
}

// Wraps the sales in the success envelope the screen reads: the rows under data.data and the flag
// under data.pagination.has_more. With hasMore true the screen keeps a busy row and may ask for
// the next page. An empty list gives "data":[] and so the empty view.
FakeReply listing(const QList<QByteArray>& sales, bool hasMore = false) {
    return FakeReply::json(
        200, "{\"success\":true,\"data\":{\"data\":[" + sales.join(',') +
                 "],\"pagination\":{\"has_more\":" + (hasMore ? "true" : "false") + "}}}");
}

// A page of `count` completed sales with consecutive ids from `firstId`. For example,
// manySales(20, 21, false) gives ids 21 to 40 and marks that page as the last.
FakeReply manySales(int count, int firstId, bool hasMore) {
    QList<QByteArray> sales;
    for (int i = 0; i < count; ++i) sales.append(sale(firstId + i, "completed"));
    return listing(sales, hasMore);
}

// A signed-in user whose `userType` is the only field a test varies; the section tabs shown depend
// on it. The other fields are fixed.
User signedInAs(const QString& type) {
    User user;
    user.id = 7;
    user.name = QStringLiteral("Dona Maria");
    user.userType = type;
    user.companyId = 3;
    user.companyName = QStringLiteral("Mercadinho");
    return user;
}

// Adds to the window fixture what every history test needs: the products and sales providers, a
// signed-in user, a main-window hook that records which section was asked for, and an empty
// products endpoint.
class HistoryFixture : public WindowFixture {
public:
    // Signs in as "owner" unless a test passes another user type, as sectionTabsFollowTheRole
    // does.
    explicit HistoryFixture(const QString& type = QStringLiteral("owner")) {
        // The providers are registered before any screen is built, so cart() and the screens
        // created later in a test find them in the registry.
        ProviderRegistry::instance().registerProvider<ProductsProvider>();
        ProviderRegistry::instance().registerProvider<SalesProvider>();
        auth()->setCurrentUser(signedInAs(type));
        // Stands in for the real main window. Each call appends the requested section to
        // openedSections and returns a page named mainWindowStandIn. Tests therefore check which
        // section was opened, and that the navigator ends on that page, without building the whole
        // window.
        sales_pages::setMainWindowBuilder([this](int section) {
            openedSections.append(section);
            return standIn(QStringLiteral("mainWindowStandIn"), QString::number(section));
        });
        // The products endpoint answers with an empty success list; the cancel tests count its
        // GETs to see whether products were reloaded after a cancel.
        session.backend.on("GET", QStringLiteral("products.php"),
                           FakeReply::json(200, R"({"success":true,"data":[]})"));
    }
    // `history` is a QPointer, so a screen already destroyed counts as finished and the wait ends
    // at once.
    ~HistoryFixture() {
        // A load left running would retry against the next test's backend.
        if (!hang_wait::until([this] { return !history || !history->history()->isLoading(); }))
            qWarning("a history load did not end");
        // The builder lambda captures `this`, so it is cleared here before the fixture goes away;
        // a later call can then never reach a destroyed fixture.
        sales_pages::setMainWindowBuilder(nullptr);
    }

    // Builds the history page, makes it the navigator's root, shows the window and waits for the
    // first load to end. On a timeout it only warns and still returns the screen, so the test's
    // own checks report what went wrong.
    SalesHistoryScreen* open() {
        auto* screen = new SalesHistoryScreen();
        // Remembered so the destructor can wait for any load this screen still has running.
        history = screen;
        // A 1 ms resume delay keeps the resume tests from waiting on the screen's pause before it
        // opens the main window.
        screen->setResumeDelay(std::chrono::milliseconds(1));
        navigator()->setRoot(screen);
        window->show();
        // The screen starts loading as it is built and shown, so the wait covers the first listing
        // request and its reply.
        if (!hang_wait::until([screen] { return !screen->history()->isLoading(); }))
            qWarning("the history did not load");
        return screen;
    }

    // Parses `json` into a SaleHistoryItem held through a shared pointer to const, and opens the
    // receipt on it as the root page. No network is used, and nothing is waited for before
    // returning.
    SaleInvoiceScreen* openReceipt(const QByteArray& json) {
        auto record = std::make_shared<const SaleHistoryItem>(
            SaleHistoryItem::fromJson(OrderedJson::parse(json)));
        auto* screen = new SaleInvoiceScreen(record);
        navigator()->setRoot(screen);
        window->show();
        return screen;
    }

    // The uppermost modal route over the window, or null when none is open; tests find dialogs,
    // sheets and the date picker through it.
    ModalRoute* topRoute() const { return window->overlayHost()->topRoute(); }
    // The sales provider registered in the constructor, which holds the cart that resume fills.
    SalesProvider* cart() const { return provider<SalesProvider>(); }

    // The sections passed to the main-window builder, in call order; it stays empty when nothing
    // opened the main window.
    QList<int> openedSections;
    // Set by open(), or by a test that finds a history screen pushed by other code, so the
    // destructor waits on that screen's load.
    QPointer<SalesHistoryScreen> history;
};

// How many pixels of `image` are exactly `colour`: the body of text painted in it.
int pixelsOf(const QImage& image, const QColor& colour) {
    // Converting to RGB32 lets pixel() return opaque 0xffRRGGBB values, which match QColor::rgb(),
    // whatever the grabbed image's format. Only exact matches count, so anti-aliased edges are
    // left out.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QRgb wanted = colour.rgb();
    int count = 0;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if (rgb.pixel(x, y) == wanted) ++count;
    return count;
}

// Clicks the centre of the row's action button, in viewport coordinates. actionRect gives an
// invalid rectangle when the row does not offer that action, and that case fails the check instead
// of clicking.
void clickAction(SalesHistoryTable* table, int row, Action action) {
    const QRect rect = table->actionRect(row, action);
    QVERIFY2(rect.isValid(), "the row does not offer that action");
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
}

// Answers the open confirmation with its button at `position` (0 no, 1 yes).
void answer(HistoryFixture& f, int position) {
    // Waits for the confirmation to open, then clicks its button named alertDialogAction0 or
    // alertDialogAction1.
    QTRY_VERIFY(f.topRoute());
    QTest::mouseClick(
        child<QPushButton>(f.topRoute(), QStringLiteral("alertDialogAction%1").arg(position)),
        Qt::LeftButton);
}

// The tests read the page's state from the object name of the body stack's current page:
// salesHistoryLoading, salesTableBox, salesHistoryEmpty or salesHistoryError.
QString bodyName(SalesHistoryScreen* screen) {
    return child<QStackedWidget>(screen, QStringLiteral("salesHistoryBody"))
        ->currentWidget()
        ->objectName();
}

// The raw query, with parameter order and encoding kept, so it compares against literal strings;
// for example, a search for "ana " arrives as search=ana+.
QString queryOf(const RecordedRequest& request) {
    return QString::fromLatin1(request.rawQuery);
}

}  // namespace

// Registers FakeReply with the meta-type system so the data functions can use it as a QTest
// column.
Q_DECLARE_METATYPE(FakeReply)

class TestSalesHistoryScreen : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first test function.
    void initTestCase() { setUpLook(); }

    // The table at the two common screen sizes, a row under the mouse, an
    // action chosen by keyboard and the busy row after the last sale, with
    // the header over its columns.
    void rowsHoverAndKeysAtScreenSizes_data() {
        // Each row resizes the window, and its data tag is added to the snapshot names, giving one
        // picture per size.
        QTest::addColumn<QSize>("window");
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void rowsHoverAndKeysAtScreenSizes() {
        QFETCH(QSize, window);
        HistoryFixture f;
        // Resized before the page opens, so its first layout is already at this size.
        f.window->resize(window);
        // More rows than the view holds, so only a scroll to the very end asks for more.
        QList<QByteArray> sales{sale(1, "pending"), sale(2, "completed"), sale(3, "cancelled")};
        // Ids 4 to 40 bring the list to 40 sales, and has_more is set, so a busy row follows the
        // last sale.
        for (int id = 4; id <= 40; ++id) sales.append(sale(id, "completed"));
        f.session.backend.on("GET", kList, listing(sales, true));
        SalesHistoryScreen* screen = f.open();
        SalesHistoryTable* table = screen->table();
        QTRY_COMPARE(screen->model()->saleCount(), 40);
        // A sale row is clickable, so hovering one shows the pointing-hand cursor.
        hoverAt(table->viewport(), table->rowRect(1).center());
        QCOMPARE(table->viewport()->cursor().shape(), Qt::PointingHandCursor);
        // Hovers a row's cancel button so the snapshot shows its hover state.
        hoverAt(table->viewport(), table->actionRect(1, Action::Cancel).center());
        table->setFocus();  // the first row becomes the current one
        QCOMPARE(table->currentRow(), 0);
        // Down, End and Home move the current row among the sales only. End stops at row 39, the
        // last sale, not at the busy row after it.
        QTest::keyClick(table, Qt::Key_Down);
        QCOMPARE(table->currentRow(), 1);
        QTest::keyClick(table, Qt::Key_End);
        QCOMPARE(table->currentRow(), 39);
        QTest::keyClick(table, Qt::Key_Home);
        QCOMPARE(table->currentRow(), 0);
        QTest::keyClick(table, Qt::Key_Right);  // its cancel button, ringed
        // A second Right moves the keyboard ring one action further along the same row.
        QTest::keyClick(table, Qt::Key_Right);
        // The header's bottom edge, mapped into the table, must fall exactly on the viewport's
        // top, so the header neither covers the first row nor leaves a gap above it.
        QWidget* header = table->findChild<QWidget*>(QStringLiteral("salesTableHeader"));
        QCOMPARE(header->mapTo(table, QPoint(0, header->height())).y(),
                 table->viewport()->mapTo(table, QPoint(0, 0)).y());
        snapshot(f.window.get(),
                 QStringLiteral("sales_history_hover_keys_") + QTest::currentDataTag());
        // A pixel short of the end: the busy row in sight, no page asked.
        QScrollBar* bar = table->verticalScrollBar();
        // One short of the maximum brings the busy row into view without reaching the end, which
        // is the only point that asks for another page.
        bar->setValue(bar->maximum() - 1);
        QWidget* busy = table->findChild<QWidget*>(QStringLiteral("salesTableBusyRow"));
        QTRY_VERIFY(busy->isVisible());
        // The busy row takes row index 40, one past the last sale at 39.
        QVERIFY(table->rowRect(40).contains(busy->geometry().center()));
        hoverAt(table->viewport(), busy->geometry().center());
        // The busy row is not a sale, so it shows the plain arrow rather than the pointing hand.
        QCOMPARE(table->viewport()->cursor().shape(), Qt::ArrowCursor);
        // Still only the first load: being near the end did not ask for a page.
        QCOMPARE(f.session.backend.count("GET", kList), 1);
        snapshot(f.window.get(),
                 QStringLiteral("sales_history_busy_row_") + QTest::currentDataTag());
    }

    // The point of sale's side-bar action pushes a new history over the page.
    void openedFromThePointOfSale() {
        // The point-of-sale screen is made the root; the history is reached only through its
        // side-bar button.
        HistoryFixture f;
        f.session.backend.on("GET", kList, listing({sale(1, "completed")}));
        auto* pointOfSale = new SalesScreen();
        f.navigator()->setRoot(pointOfSale);
        f.window->show();
        QTest::mouseClick(child<QAbstractButton>(pointOfSale, QStringLiteral("historyButton")),
                          Qt::LeftButton);
        // The history is pushed over the point of sale, so the stack is two pages deep.
        QTRY_COMPARE(f.navigator()->depth(), 2);
        // Stored in the fixture so its destructor waits for this pushed screen's load as well.
        f.history = qobject_cast<SalesHistoryScreen*>(f.navigator()->currentPage());
        QVERIFY(f.history);  // and its load ends before the next test's backend is up
        QTRY_COMPARE(f.session.backend.count("GET", kList), 1);
    }

    // The screen is built by hand rather than through open(), so the loading view can be seen
    // before the delayed reply arrives.
    void opensWithOneRequestAndTheTable() {
        HistoryFixture f;
        FakeReply slow = listing({sale(3, "pending", "\"customer_name\":\"Ana\""),
                                  sale(2, "completed"), sale(1, "cancelled")});
        // A 150 ms delay keeps the loading view up long enough for the first check to see it.
        slow.delayMs = 150;
        f.session.backend.on("GET", kList, slow);
        auto* screen = new SalesHistoryScreen();
        f.navigator()->setRoot(screen);
        f.window->show();
        QCOMPARE(bodyName(screen), QStringLiteral("salesHistoryLoading"));
        QTRY_COMPARE(bodyName(screen), QStringLiteral("salesTableBox"));
        QCOMPARE(f.session.backend.count("GET", kList), 1);
        // The first request asks for 20 rows from offset 0, with items and payments, and no
        // search, status or dates.
        QCOMPARE(queryOf(f.session.backend.last()),
                 QStringLiteral("limit=20&offset=0&include_items=true&include_payments=true"));
        // With no filters set, the bar of filter chips stays hidden.
        QVERIFY(!child<QWidget>(screen, QStringLiteral("salesActiveFilters"))->isVisible());

        SalesHistoryTable* table = screen->table();
        // The actions follow the status. A pending sale offers details, cancel and resume; a
        // completed one offers details and cancel; a cancelled one offers details and permanent
        // delete.
        QCOMPARE(table->actionsOf(0),
                 (QList<Action>{Action::Details, Action::Cancel, Action::Resume}));
        QCOMPARE(table->actionsOf(1), (QList<Action>{Action::Details, Action::Cancel}));
        QCOMPARE(table->actionsOf(2), (QList<Action>{Action::Details, Action::Delete}));
        QCOMPARE(SalesHistoryTable::tooltipOf(Action::Delete),
                 QStringLiteral("Excluir Permanentemente"));
        snapshot(f.window.get(), QStringLiteral("sales_history"));
        // A narrower window is shot too, to see the table at 900 by 600.
        f.window->resize(900, 600);
        snapshot(f.window.get(), QStringLiteral("sales_history_900"));
    }

    // Every tab follows the role table, the settings one included.
    void sectionTabsFollowTheRole_data() {
        // Each row gives a user type, the tab ids expected in order, and the index of the selected
        // tab. The selected tab is the sales tab "vendas", at index 0 where present; -1 stands for
        // none.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<int>("selected");
        QTest::newRow("owner") << "owner"
                               << QStringList{"vendas", "produtos", "clientes", "financeiro",
                                              "configuracoes"}
                               << 0;
        QTest::newRow("cashier") << "cashier" << QStringList{"vendas", "configuracoes"} << 0;
        QTest::newRow("viewer: no sales tab, none selected")
            << "viewer" << QStringList{"configuracoes"} << -1;
    }
    void sectionTabsFollowTheRole() {
        QFETCH(QString, type);
        QFETCH(QStringList, tabs);
        QFETCH(int, selected);
        HistoryFixture f(type);
        // An empty listing is enough, since only the header is checked.
        f.session.backend.on("GET", kList, listing({}));
        SalesHistoryScreen* screen = f.open();
        QStringList ids;
        // Only the ids are compared, in the order the header holds them.
        for (const NavigationTabItem& tab : screen->header()->tabs()) ids.append(tab.id);
        QCOMPARE(ids, tabs);
        // selectedTabIndex is an optional; value_or(-1) turns "none selected" into -1 to match the
        // viewer row.
        QCOMPARE(screen->header()->selectedTabIndex().value_or(-1), selected);
    }

    void choosingATabOpensTheMainWindowAnew() {
        HistoryFixture f;
        // An empty listing is enough; only the tab's effect on the navigator is checked.
        f.session.backend.on("GET", kList, listing({}));
        SalesHistoryScreen* screen = f.open();
        // The signal is emitted directly, as a click on the tab would emit it.
        emit screen->header()->tabSelected(3);  // "Financeiro"
        // The builder was called exactly once, with the chosen section.
        QCOMPARE(f.openedSections, QList<int>{3});
        QTRY_COMPARE(f.navigator()->depth(), 1);
        QCOMPARE(f.navigator()->currentPage()->objectName(), QStringLiteral("mainWindowStandIn"));
    }

    void searchAppliesOnSubmit() {
        HistoryFixture f;
        f.session.backend.on("GET", kList, listing({sale(1, "completed")}));
        SalesHistoryScreen* screen = f.open();
        auto* search = child<QLineEdit>(screen, QStringLiteral("salesSearchField"));
        QCOMPARE(search->placeholderText(), QStringLiteral("Buscar por cliente, ID da venda..."));
        // The trailing space is typed on purpose: it reaches the query as search=ana+, so the text
        // is sent without trimming.
        QTest::keyClicks(search, QStringLiteral("ana "));
        QCOMPARE(f.session.backend.count("GET", kList), 1);  // typing sends nothing
        // Return submits the search and sends one request.
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_COMPARE(f.session.backend.count("GET", kList), 2);
        // The search parameter sits between the offset and the include flags.
        QCOMPARE(queryOf(f.session.backend.last()),
                 QStringLiteral(
                     "limit=20&offset=0&search=ana+&include_items=true&include_payments=true"));
        QTRY_VERIFY(!screen->history()->isLoading());
        QVERIFY(child<QWidget>(screen, QStringLiteral("salesActiveFilters"))->isVisible());
        // The chip shows the search text in quotes, trailing space included.
        QCOMPARE(child<QToolButton>(screen, QStringLiteral("salesSearchChip"))->text(),
                 QStringLiteral("\"ana \""));

        // The chip removes the search alone and loads again.
        QTest::mouseClick(child<QToolButton>(screen, QStringLiteral("salesSearchChip")),
                          Qt::LeftButton);
        QTRY_COMPARE(f.session.backend.count("GET", kList), 3);
        QCOMPARE(queryOf(f.session.backend.last()),
                 QStringLiteral("limit=20&offset=0&include_items=true&include_payments=true"));
        // Removing the chip also empties the search field.
        QCOMPARE(search->text(), QString());
    }

    // A status chosen in the sheet shows at once but loads only on "Aplicar".
    void filterSheet() {
        // Starts with a pending sale listed; the status filter is then chosen in the sheet.
        HistoryFixture f;
        f.session.backend.on("GET", kList, listing({sale(1, "pending")}));
        SalesHistoryScreen* screen = f.open();
        QTest::mouseClick(child<QAbstractButton>(screen, QStringLiteral("salesFiltersAction")),
                          Qt::LeftButton);
        QTRY_VERIFY(f.topRoute());
        auto* status = child<QComboBox>(f.topRoute(), QStringLiteral("salesFilterStatus"));
        // With no status chosen, the combo box starts with nothing selected.
        QCOMPARE(status->currentIndex(), -1);
        QCOMPARE(child<QPushButton>(f.topRoute(), QStringLiteral("salesFilterPeriod"))->text(),
                 QStringLiteral("Selecionar período"));
        // The signal is emitted with the index of "Pendente", as choosing it from the open list
        // would.
        emit status->activated(status->findText(QStringLiteral("Pendente")));
        // Closing the sheet keeps the choice as a chip but does not load, as the unchanged count
        // below shows.
        QTest::mouseClick(child<QPushButton>(f.topRoute(), QStringLiteral("salesFilterClose")),
                          Qt::LeftButton);
        QTRY_VERIFY(!f.topRoute());
        QCOMPARE(child<QToolButton>(screen, QStringLiteral("salesStatusChip"))->text(),
                 QStringLiteral("Pendente"));
        QCOMPARE(f.session.backend.count("GET", kList), 1);

        QTest::mouseClick(child<QAbstractButton>(screen, QStringLiteral("salesFiltersAction")),
                          Qt::LeftButton);
        QTRY_VERIFY(f.topRoute());
        // The sheet opens again with the status kept from before.
        QCOMPARE(child<QComboBox>(f.topRoute(), QStringLiteral("salesFilterStatus"))->currentText(),
                 QStringLiteral("Pendente"));
        // "Aplicar" sends one request with status=pending after the offset.
        QTest::mouseClick(child<QPushButton>(f.topRoute(), QStringLiteral("salesFilterApply")),
                          Qt::LeftButton);
        QTRY_COMPARE(f.session.backend.count("GET", kList), 2);
        QCOMPARE(queryOf(f.session.backend.last()),
                 QStringLiteral(
                     "limit=20&offset=0&status=pending&include_items=true&include_payments=true"));

        // A period set elsewhere shows on the chip; "Limpar todos" empties every filter.
        screen->history()->setPeriod(QDate(2024, 3, 1), QDate(2024, 3, 10));
        QCOMPARE(child<QToolButton>(screen, QStringLiteral("salesPeriodChip"))->text(),
                 QStringLiteral("01/03 - 10/03"));
        QTest::mouseClick(child<QPushButton>(screen, QStringLiteral("salesClearAllFilters")),
                          Qt::LeftButton);
        QTRY_COMPARE(f.session.backend.count("GET", kList), 3);
        QCOMPARE(queryOf(f.session.backend.last()),
                 QStringLiteral("limit=20&offset=0&include_items=true&include_payments=true"));
        QTRY_VERIFY(!child<QWidget>(screen, QStringLiteral("salesActiveFilters"))->isVisible());
    }

    // The period row closes the sheet and opens the picker: a year back to
    // today, two clicks for the first and last day, "Salvar" loads.
    void periodPicker() {
        // Starts with one completed sale listed; the period is then chosen through the sheet and
        // its picker.
        HistoryFixture f;
        f.session.backend.on("GET", kList, listing({sale(1, "completed")}));
        SalesHistoryScreen* screen = f.open();
        QTest::mouseClick(child<QAbstractButton>(screen, QStringLiteral("salesFiltersAction")),
                          Qt::LeftButton);
        QTRY_VERIFY(f.topRoute());
        snapshot(f.window.get(), QStringLiteral("sales_history_filters"));
        QTest::mouseClick(child<QPushButton>(f.topRoute(), QStringLiteral("salesFilterPeriod")),
                          Qt::LeftButton);
        QTRY_VERIFY(f.topRoute() && f.topRoute()->findChild<QCalendarWidget*>());
        auto* calendar = f.topRoute()->findChild<QCalendarWidget*>();
        const QDate today = QDate::currentDate();
        // No day after today can be picked.
        QCOMPARE(calendar->maximumDate(), today);
        // The earliest day is the date of the moment 31,536,000 seconds (365 days of 86,400 s)
        // before now.
        QCOMPARE(calendar->minimumDate(), QDateTime::currentDateTime().addSecs(-31'536'000).date());
        auto* save = child<QPushButton>(f.topRoute(), QStringLiteral("dateRangeSave"));
        // "Salvar" stays disabled until a range has been picked.
        QVERIFY(!save->isEnabled());
        const QDate last = today.addDays(-2);
        const QDate first = today.addDays(-9);
        // The later day is clicked first, yet the summary below still reads first day, then last
        // day.
        emit calendar->clicked(last);  // picked in either order
        emit calendar->clicked(first);
        QCOMPARE(child<QLabel>(f.topRoute(), QStringLiteral("dateRangeSummary"))->text(),
                 first.toString(QStringLiteral("dd/MM/yyyy")) + " - " +
                     last.toString(QStringLiteral("dd/MM/yyyy")));
        snapshot(f.window.get(), QStringLiteral("sales_history_period"));
        // Saving sends start_date and end_date as ISO dates between the offset and the include
        // flags.
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_COMPARE(f.session.backend.count("GET", kList), 2);
        QCOMPARE(queryOf(f.session.backend.last()),
                 QStringLiteral("limit=20&offset=0&start_date=%1&end_date=%2&include_items=true&"
                                "include_payments=true")
                     .arg(first.toString(Qt::ISODate), last.toString(Qt::ISODate)));
        QTRY_VERIFY(!f.topRoute());  // the sheet does not come back
        QCOMPARE(child<QToolButton>(screen, QStringLiteral("salesPeriodChip"))->text(),
                 first.toString(QStringLiteral("dd/MM")) + " - " +
                     last.toString(QStringLiteral("dd/MM")));

        // Dismissing the picker changes nothing.
        QTest::mouseClick(child<QAbstractButton>(screen, QStringLiteral("salesFiltersAction")),
                          Qt::LeftButton);
        QTRY_VERIFY(f.topRoute());
        // The sheet's period button now names the saved range after "Período: ".
        QCOMPARE(child<QPushButton>(f.topRoute(), QStringLiteral("salesFilterPeriod"))->text(),
                 "Período: " + first.toString(QStringLiteral("dd/MM")) + " - " +
                     last.toString(QStringLiteral("dd/MM")));
        QTest::mouseClick(child<QPushButton>(f.topRoute(), QStringLiteral("salesFilterPeriod")),
                          Qt::LeftButton);
        QTRY_VERIFY(f.topRoute() && f.topRoute()->findChild<QCalendarWidget*>());
        // The picker's cancel closes it without saving.
        QTest::mouseClick(child<QPushButton>(f.topRoute(), QStringLiteral("dateRangeCancel")),
                          Qt::LeftButton);
        QTRY_VERIFY(!f.topRoute());
        // Lets queued events run so that any load the cancel started would already be counted.
        QTest::qWait(0);
        QCOMPARE(f.session.backend.count("GET", kList), 2);
        // The saved start day is unchanged.
        QVERIFY(screen->history()->query().periodStart == first);
    }

    // The reply list is answered in order: first an empty listing, then a failure.
    void emptyAndFailedLoads() {
        HistoryFixture f;
        // The failure reply has success false and no message of its own.
        f.session.backend.on("GET", kList,
                             {listing({}), FakeReply::json(200, R"({"success":false})")});
        SalesHistoryScreen* screen = f.open();
        // An empty first page gives the empty view, not the table.
        QCOMPARE(bodyName(screen), QStringLiteral("salesHistoryEmpty"));
        QTest::mouseClick(child<QAbstractButton>(screen, QStringLiteral("salesRefreshAction")),
                          Qt::LeftButton);
        // The refresh gets the failure, which turns the body into the error view.
        QTRY_COMPARE(bodyName(screen), QStringLiteral("salesHistoryError"));
        // The error text carries the prefix "Erro ao carregar vendas: " followed by "Erro ao
        // listar vendas".
        QCOMPARE(child<QLabel>(screen, QStringLiteral("salesHistoryErrorText"))->text(),
                 QStringLiteral("Erro ao carregar vendas: Erro ao listar vendas"));
        QVERIFY(f.messages.isEmpty());  // a failed load is no snack-bar message
        // The replies are swapped for a good listing, so the retry succeeds.
        f.session.backend.replace("GET", kList, listing({sale(1, "completed")}));
        QTest::mouseClick(child<QPushButton>(screen, QStringLiteral("salesHistoryRetry")),
                          Qt::LeftButton);
        QTRY_COMPARE(bodyName(screen), QStringLiteral("salesTableBox"));
    }

    // A load that fails while sales are on screen, a refresh or a next page
    // alike, gives the whole body to the error view; "Tentar novamente"
    // starts again from the first page.
    void failedLoadOverRowsShowsTheErrorView_data() {
        // Each row chooses whether the failing second request comes from a next page or from a
        // refresh.
        QTest::addColumn<bool>("nextPage");
        QTest::newRow("refresh") << false;
        QTest::newRow("next page") << true;
    }
    void failedLoadOverRowsShowsTheErrorView() {
        // The first reply is a full page with more to come, so a next page can be asked for; the
        // second reply fails.
        QFETCH(bool, nextPage);
        HistoryFixture f;
        f.session.backend.on(
            "GET", kList, {manySales(20, 1, true), FakeReply::json(200, R"({"success":false})")});
        SalesHistoryScreen* screen = f.open();
        QCOMPARE(bodyName(screen), QStringLiteral("salesTableBox"));
        // loadMoreSales returns true when it starts a page request; the test requires that it did.
        if (nextPage)
            QVERIFY(screen->history()->loadMoreSales());
        else
            QTest::mouseClick(child<QAbstractButton>(screen, QStringLiteral("salesRefreshAction")),
                              Qt::LeftButton);
        QTRY_COMPARE(bodyName(screen), QStringLiteral("salesHistoryError"));
        QCOMPARE(child<QLabel>(screen, QStringLiteral("salesHistoryErrorText"))->text(),
                 QStringLiteral("Erro ao carregar vendas: Erro ao listar vendas"));

        // The replies are swapped for a one-sale listing, so the retry succeeds.
        f.session.backend.replace("GET", kList, listing({sale(1, "completed")}));
        QTest::mouseClick(child<QPushButton>(screen, QStringLiteral("salesHistoryRetry")),
                          Qt::LeftButton);
        // The retry is the third listing request.
        QTRY_COMPARE(f.session.backend.count("GET", kList), 3);
        QTRY_VERIFY(!screen->history()->isLoading());
        QCOMPARE(bodyName(screen), QStringLiteral("salesTableBox"));
        // section('&', 1, 1) takes the second query parameter, the offset; "limit=20&offset=0&..."
        // gives "offset=0".
        QCOMPARE(queryOf(f.session.backend.last()).section('&', 1, 1), QStringLiteral("offset=0"));
        // The retried first page replaces the rows rather than adding to them, leaving 1 sale.
        QCOMPARE(screen->model()->saleCount(), 1);
    }

    // Scrolling to the very end asks for the next page, once at a time.
    void scrollingToTheEndPages() {
        // The second page is marked as the last one.
        HistoryFixture f;
        FakeReply second = manySales(20, 21, false);
        // The 100 ms delay keeps the second page loading while the scroll bar is moved to the end
        // again.
        second.delayMs = 100;
        f.session.backend.on("GET", kList, {manySales(20, 1, true), second});
        SalesHistoryScreen* screen = f.open();
        SalesHistoryTable* table = screen->table();
        // 20 sales plus the busy row make 21 model rows while more pages remain.
        QCOMPARE(screen->model()->rowCount(), 21);  // the busy row
        QScrollBar* bar = table->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        // End, one short, then end again. The second arrival at the end falls while the page is
        // loading and must not send another request.
        bar->setValue(bar->maximum());
        bar->setValue(bar->maximum() - 1);
        bar->setValue(bar->maximum());  // the end again while the page loads
        QTRY_COMPARE(screen->model()->saleCount(), 40);
        // Exactly two requests: the first page and one next page.
        QCOMPARE(f.session.backend.count("GET", kList), 2);
        // The next page starts at offset 20, just after the 20 rows already held.
        QCOMPARE(queryOf(f.session.backend.last()).section('&', 1, 1), QStringLiteral("offset=20"));
        // The last page removed the busy row, so model rows equal sales again: 40.
        QCOMPARE(screen->model()->rowCount(), 40);  // no more: no busy row
    }

    // A window tall enough for a whole page never scrolls: the pages are
    // asked for until the list fills its view, and no busy row is left spinning.
    void aShortListAsksForTheNextPage() {
        HistoryFixture f;
        // At 1800 pixels tall, one page of 20 rows leaves the view without a scroll bar.
        f.window->resize(1366, 1800);
        f.session.backend.on(
            "GET", kList,
            {manySales(20, 1, true), manySales(20, 21, true), manySales(5, 41, false)});
        SalesHistoryScreen* screen = f.open();
        // The second page is asked for because 20 rows could not be scrolled. The third is not,
        // because 40 rows fill the view.
        QTRY_COMPARE(screen->model()->saleCount(), 40);
        QTRY_VERIFY(!screen->history()->isLoading());
        // The last request so far is the second page at offset 20, so the third was not sent yet.
        QCOMPARE(queryOf(f.session.backend.last()).section('&', 1, 1), QStringLiteral("offset=20"));
        // Forty rows fill the view: from here on, only the end of a scroll asks.
        QScrollBar* bar = screen->table()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        // Scrolling to the end now brings the last 5 sales, 45 in all, through one more request at
        // offset 40.
        QTRY_COMPARE(screen->model()->saleCount(), 45);
        QCOMPARE(f.session.backend.count("GET", kList), 3);
        QCOMPARE(queryOf(f.session.backend.last()).section('&', 1, 1), QStringLiteral("offset=40"));
        QCOMPARE(screen->model()->rowCount(), 45);  // no busy row left
    }

    // A sale the backend sent without an id is shown without one and offers
    // nothing that would name it to the backend: only its details.
    void aSaleWithoutIdOffersOnlyItsDetails() {
        // A listing whose first sale has no id, and whose second has id 7.
        HistoryFixture f;
        // Raw JSON with status, amount and date but no id field.
        const QByteArray noId =
            R"({"status":"pending","final_amount":45.9,"sale_date":"2024-03-10T15:30:00Z"})";
        f.session.backend.on("GET", kList, listing({noId, sale(7, "completed")}));
        SalesHistoryScreen* screen = f.open();
        SalesHistoryTable* table = screen->table();
        // The row without an id offers only its details.
        QCOMPARE(table->actionsOf(0), QList<Action>{Action::Details});
        QCOMPARE(table->actionsOf(1), (QList<Action>{Action::Details, Action::Cancel}));
        // The id column shows "-" for that sale.
        QCOMPARE(screen->model()->index(0, 0).data().toString(), QStringLiteral("-"));
        // Where the cancel button of a sale with an id is, the row has none.
        const QRect cancelOfSeven = table->actionRect(1, Action::Cancel);
        // One row height above sale 7's cancel button is the same spot in row 0. Row 0 has no
        // cancel button there, so the click must not open the cancel question.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          cancelOfSeven.center() - QPoint(0, SalesHistoryTable::kRowHeight));
        // Lets queued events run so that any dialog the click opened would already be up.
        QTest::qWait(0);
        // Either no route opened, or the route that did is not a dialog with a title.
        QVERIFY(!f.topRoute() ||
                f.topRoute()->findChild<QLabel*>(QStringLiteral("alertDialogTitle")) == nullptr);
        // No cancel request was sent.
        QCOMPARE(f.session.backend.count("POST", kCancel), 0);
    }

    // After a search leaves fewer rows the scroll bar goes and the columns
    // widen: what the window shows of the header is drawn at the rows' columns.
    void headerFollowsTheRowsWhenTheListShortens() {
        // The window is fixed at 1366 by 768, where the first 20 rows need a scroll bar.
        HistoryFixture f;
        f.window->resize(1366, 768);
        // The first reply is 20 sales with no more; the search is then answered with a single
        // sale.
        f.session.backend.on("GET", kList,
                             {manySales(20, 1, false), listing({sale(3, "completed")})});
        SalesHistoryScreen* screen = f.open();
        SalesHistoryTable* table = screen->table();
        QTRY_VERIFY(table->verticalScrollBar()->isVisible());
        auto* search = child<QLineEdit>(screen, QStringLiteral("salesSearchField"));
        // The field gets focus so the typed characters and Return go to it.
        search->setFocus();
        QTest::keyClicks(search, QStringLiteral("3"));
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_COMPARE(screen->model()->saleCount(), 1);
        QTRY_VERIFY(!table->verticalScrollBar()->isVisible());
        QWidget* header = table->findChild<QWidget*>(QStringLiteral("salesTableHeader"));
        QVERIFY(header);
        // What the window holds on screen against a fresh drawing of the header.
        const QRect place(header->mapTo(f.window.get(), QPoint(0, 0)), header->size());
        // Compares what the screen really shows at the header's place with a fresh rendering of
        // the header. The fresh image is scaled to the logical size, since grabWindow may give
        // device pixels. Both are converted to RGB32 so the format does not matter.
        auto shown = [&] {
            QCoreApplication::processEvents();
            const QImage screenImage = f.window->screen()->grabWindow(f.window->winId()).toImage();
            const QImage fresh = header->grab().toImage();
            return screenImage.copy(place).convertToFormat(QImage::Format_RGB32) ==
                   fresh.scaled(place.size()).convertToFormat(QImage::Format_RGB32);
        };
        // QTRY repeats the comparison, since the repaint after the scroll bar goes may come a few
        // events later.
        QTRY_VERIFY(shown());
        snapshot(f.window.get(), QStringLiteral("sales_history_after_search_1366"));
        // After resizing, a second snapshot shows the same list at the wider size.
        f.window->resize(1920, 1080);
        snapshot(f.window.get(), QStringLiteral("sales_history_after_search_1920"));
    }

    void cancel_data() {
        // Each row gives how the question is answered, the cancel endpoint's reply, and the
        // expected final message. An empty message means no cancel may be sent.
        QTest::addColumn<QString>("how");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("no") << "no" << FakeReply::json(200, "{}") << QString();
        // "barrier" clicks outside the dialog, on its barrier.
        QTest::newRow("dismissed") << "barrier" << FakeReply::json(200, "{}") << QString();
        // It cannot be undone: the question opens on "Não", so Enter cancels nothing.
        QTest::newRow("Enter") << "enter" << FakeReply::json(200, "{}") << QString();
        // On success the message names the sale and adds "Estoque restaurado.".
        QTest::newRow("cancelled")
            << "yes" << FakeReply::json(200, R"({"success":true})")
            << QStringLiteral("Venda #12 cancelada com sucesso! Estoque restaurado.");
        // The backend's own message is not shown: a refused cancel gives the fixed prefix followed
        // by "Erro ao cancelar venda".
        QTest::newRow("refused")
            << "yes"
            << FakeReply::json(200, R"({"success":false,"message":"Esta venda já está cancelada"})")
            << QStringLiteral("Erro ao cancelar venda: Erro ao cancelar venda");
    }
    // The rows differ only in how the question is answered and in what the cancel endpoint
    // replies.
    void cancel() {
        QFETCH(QString, how);
        QFETCH(FakeReply, reply);
        QFETCH(QString, message);
        HistoryFixture f;
        // The second listing answers the reload after a successful cancel, now with the sale
        // cancelled.
        f.session.backend.on("GET", kList,
                             {listing({sale(12, "completed")}), listing({sale(12, "cancelled")})});
        f.session.backend.on("POST", kCancel, reply);
        SalesHistoryScreen* screen = f.open();
        // The sales-change counter is read before the action, so the check afterwards can tell
        // whether it moved.
        const quint64 changes = sales_changes::generation();
        clickAction(screen->table(), 0, Action::Cancel);
        QTRY_VERIFY(f.topRoute());
        QCOMPARE(child<QLabel>(f.topRoute(), QStringLiteral("alertDialogTitle"))->text(),
                 QStringLiteral("Cancelar Venda"));
        QCOMPARE(child<QLabel>(f.topRoute(), QStringLiteral("alertDialogMessage"))->text(),
                 QStringLiteral(
                     "Deseja realmente cancelar a venda #12?\n\nEsta ação não pode ser desfeita."));
        QCOMPARE(child<QPushButton>(f.topRoute(), QStringLiteral("alertDialogAction1"))->text(),
                 QStringLiteral("Sim, Cancelar"));
        // A click near the corner of the barrier, outside the dialog's box, dismisses it.
        if (how == u"barrier") {
            QTest::mouseClick(f.topRoute()->barrier(), Qt::LeftButton, {}, QPoint(5, 5));
        } else if (how == u"enter") {
            // The window must be active for the Return key to reach its focus widget, the "Não"
            // button.
            f.window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
            QTest::keyClick(f.window->windowHandle(), Qt::Key_Return);
        } else {
            // "yes" clicks the confirm button at position 1; "no" clicks the button at position 0.
            answer(f, how == u"yes" ? 1 : 0);
        }

        // In every case where nothing is answered yes, the dialog closes and no cancel is posted.
        if (message.isEmpty()) {
            QTRY_VERIFY(!f.topRoute());
            // Lets queued events run so that a late request would still be counted.
            QTest::qWait(0);
            QCOMPARE(f.session.backend.count("POST", kCancel), 0);
            return;
        }
        QTRY_COMPARE(f.lastMessage(), message);
        QVERIFY(!f.topRoute());  // the progress dialog is gone
        QCOMPARE(f.session.backend.count("POST", kCancel), 1);
        // Success is recognised by "sucesso" in the expected message, which only the success row
        // contains.
        const bool succeeded = message.contains(u"sucesso");
        // Success is shown in the primary colour, and a refusal in the danger colour.
        QCOMPARE(f.lastColour(), succeeded ? AppTheme::primary : AppTheme::danger);
        // A cancelled sale changes a customer's debt and the day's totals.
        QCOMPARE(sales_changes::generation(), changes + (succeeded ? 1 : 0));
        QList<RecordedRequest> requests = f.session.backend.requests();
        // Every cancel request carries the sale's id and the action name as its JSON body.
        for (const RecordedRequest& r : requests)
            if (r.path.endsWith(kCancel))
                QCOMPARE(r.body, QByteArray(R"({"id":12,"action":"cancel"})"));
        // A refused cancel reloads neither the history nor the products.
        if (!succeeded) {
            QTest::qWait(0);
            QCOMPARE(f.session.backend.count("GET", kList), 1);
            QCOMPARE(f.session.backend.count("GET", QStringLiteral("products.php")), 0);
            return;
        }
        // The products come back before the message; the history reloads from page 1.
        QCOMPARE(f.session.backend.count("GET", QStringLiteral("products.php")), 1);
        QTRY_COMPARE(f.session.backend.count("GET", kList), 2);
        // The reloaded row now offers the cancelled sale's actions: details and delete.
        QTRY_COMPARE(screen->table()->actionsOf(0),
                     (QList<Action>{Action::Details, Action::Delete}));
    }

    // A partly paid credit sale: the question says what was taken on it,
    // and the message after the cancel does not speak of stock it never took.
    void cancellingACreditSaleWithMoneyReceived() {
        // One completed sale marked as credit, with its payment still pending.
        HistoryFixture f;
        // The credit sale has one cash payment of 2.02, which the question shows as "R$ 2,02",
        // with a comma as the decimal mark.
        const QByteArray credit = sale(
            12, "completed",
            R"("is_fiado":true,"payment_status":"pending","payments":[{"payment_method":"dinheiro","amount":2.02}])");
        f.session.backend.on("GET", kList, {listing({credit}), listing({sale(12, "cancelled")})});
        f.session.backend.on("POST", kCancel, FakeReply::json(200, R"({"success":true})"));
        SalesHistoryScreen* screen = f.open();
        clickAction(screen->table(), 0, Action::Cancel);
        QTRY_VERIFY(f.topRoute());
        // The amount already received goes between the question and the warning, each separated by
        // a blank line.
        QCOMPARE(
            child<QLabel>(f.topRoute(), QStringLiteral("alertDialogMessage"))->text(),
            QStringLiteral(
                "Deseja realmente cancelar a venda #12?\n\nValor já recebido nesta venda: R$ 2,02."
                "\n\nEsta ação não pode ser desfeita."));
        snapshot(f.window.get(), QStringLiteral("cancel_credit_sale_question"));
        answer(f, 1);
        // For this sale the success message ends at "sucesso!", without the stock sentence.
        QTRY_COMPARE(f.lastMessage(), QStringLiteral("Venda #12 cancelada com sucesso!"));
        QCOMPARE(f.session.backend.count("POST", kCancel), 1);
    }

    // The cancel's answer is lost: the sale is read back and what it shows
    // is told; the cancel is never sent a second time.
    void lostCancelIsReadBack_data() {
        // Each row gives the cancel endpoint's reply, the reply when the sale is read back, and
        // the final message.
        QTest::addColumn<FakeReply>("cancelReply");
        QTest::addColumn<FakeReply>("saleReply");
        QTest::addColumn<QString>("message");
        const FakeReply cancelled =
            FakeReply::json(200, R"({"success":true,"data":{"id":12,"status":"cancelled"}})");
        const FakeReply open =
            FakeReply::json(200, R"({"success":true,"data":{"id":12,"status":"completed"}})");
        const QString done = QStringLiteral("Venda #12 cancelada com sucesso! Estoque restaurado.");
        // Even an HTTP 500 ends in the success message when the read-back finds the sale
        // cancelled.
        QTest::newRow("500, found cancelled") << FakeReply::json(500, "{}") << cancelled << done;
        QTest::newRow("connection lost, found cancelled")
            << FakeReply::closeConnection() << cancelled << done;
        // A body cut short, although it begins as a success, is not taken as one: the read-back
        // shows the sale still completed.
        QTest::newRow("answer cut, found not cancelled")
            << FakeReply::cutBody(200,
                                  R"({"success":true,"message":"Venda cancelada com sucesso"})")
            << open << QStringLiteral("A venda #12 não foi cancelada. Você pode tentar de novo.");
        // When the read-back fails too, the message asks for a refresh before trying again.
        QTest::newRow("500, not read back")
            << FakeReply::json(500, "{}") << FakeReply::json(500, "{}")
            << QStringLiteral(
                   "Não foi possível confirmar o cancelamento da venda #12. Atualize o histórico "
                   "antes de tentar de novo.");
    }
    void lostCancelIsReadBack() {
        QFETCH(FakeReply, cancelReply);
        QFETCH(FakeReply, saleReply);
        QFETCH(QString, message);
        HistoryFixture f;
        f.session.backend.on("GET", kList,
                             {listing({sale(12, "completed")}), listing({sale(12, "cancelled")})});
        f.session.backend.on("POST", kCancel, cancelReply);
        // The read-back fetches the one sale by its id, placed in the path.
        f.session.backend.on("GET", QStringLiteral("get_sale.php/12"), saleReply);
        SalesHistoryScreen* screen = f.open();
        const quint64 changes = sales_changes::generation();
        clickAction(screen->table(), 0, Action::Cancel);
        answer(f, 1);
        // The longer timeout leaves room for the read-back, which the count check below allows to
        // be sent more than once.
        QTRY_COMPARE_WITH_TIMEOUT(f.lastMessage(), message, kHangMs);
        // A progress message about confirming with the server appears before the final one.
        QVERIFY(f.messageTexts().contains(
            QStringLiteral("Confirmando o cancelamento da venda #12 com o servidor...")));
        QVERIFY(!f.topRoute());  // the progress dialog is gone
        // The cancel is posted once, whatever its reply was.
        QCOMPARE(f.session.backend.count("POST", kCancel), 1);
        QVERIFY(f.session.backend.count("GET", QStringLiteral("get_sale.php/12")) >= 1);
        const bool succeeded = message.contains(u"sucesso");
        QCOMPARE(f.lastColour(), succeeded ? AppTheme::primary : AppTheme::danger);
        // A cancelled sale changes a customer's debt and the day's totals.
        QCOMPARE(sales_changes::generation(), changes + (succeeded ? 1 : 0));
        // Products are reloaded only when the read-back confirmed the cancel.
        QCOMPARE(f.session.backend.count("GET", QStringLiteral("products.php")), succeeded ? 1 : 0);
        if (succeeded)
            QTRY_COMPARE(screen->table()->actionsOf(0),
                         (QList<Action>{Action::Details, Action::Delete}));
    }

    // The second listing is empty and answers the reload after the delete.
    void deleteFailureOffersARetry() {
        HistoryFixture f;
        f.session.backend.on("GET", kList, {listing({sale(5, "cancelled")}), listing({})});
        // The delete is posted to the cancel endpoint: first a 404, then a success.
        f.session.backend.on("POST", kCancel,
                             {FakeReply::json(404, R"({"message":"HTTP 404"})"),
                              FakeReply::json(200, R"({"success":true})")});
        SalesHistoryScreen* screen = f.open();
        clickAction(screen->table(), 0, Action::Delete);
        QTRY_VERIFY(f.topRoute());
        QCOMPARE(child<QLabel>(f.topRoute(), QStringLiteral("alertDialogTitle"))->text(),
                 QStringLiteral("Excluir Venda"));
        QCOMPARE(
            child<QLabel>(f.topRoute(), QStringLiteral("deleteSaleWarning"))->text(),
            QStringLiteral("⚠️ ATENÇÃO: Esta ação irá remover permanentemente a venda do "
                           "sistema e não pode ser desfeita!"));
        // It cannot be undone: the dialog opens on "Cancelar".
        QCOMPARE(QApplication::focusWidget(),
                 child<QPushButton>(f.topRoute(), QStringLiteral("alertDialogAction0")));
        answer(f, 1);
        // The 404 is shown as "Venda não encontrada", not as the reply's "HTTP 404".
        QTRY_COMPARE_WITH_TIMEOUT(f.lastMessage(), QStringLiteral("Venda não encontrada"), kHangMs);
        QCOMPARE(f.lastColour(), AppTheme::danger);
        // A failed delete does not reload the list.
        QCOMPARE(f.session.backend.count("GET", kList), 1);
        SnackBarMessenger* messenger = SnackBarMessenger::of(f.window.get());
        QTRY_VERIFY(messenger->currentSnackBar());
        // The snack bar's only button is the retry.
        auto* retry = messenger->currentSnackBar()->findChild<QAbstractButton*>();
        QVERIFY(retry);
        QCOMPARE(retry->text(), QStringLiteral("Tentar Novamente"));
        QTest::mouseClick(retry, Qt::LeftButton);
        // The retry does not post at once: it asks the question again.
        answer(f, 1);  // asked again
        QTRY_COMPARE(f.lastMessage(), QStringLiteral("Venda #5 excluída permanentemente!"));
        QTRY_COMPARE(f.session.backend.count("GET", kList), 2);
        // Unlike a cancel, a delete does not reload products.
        QCOMPARE(f.session.backend.count("GET", QStringLiteral("products.php")), 0);
        // After the reload the list is empty, so the empty view shows.
        QTRY_COMPARE(bodyName(screen), QStringLiteral("salesHistoryEmpty"));
    }

    // The cart becomes the sale and the main window opens on its sales section.
    void resumeFillsTheCart() {
        // The cart already holds an item and is in credit mode, so the test can check that resume
        // replaces both.
        HistoryFixture f;
        f.cart()->addItem(
            SaleItem{.productId = 99, .productName = QStringLiteral("Antes"), .unitPrice = 1});
        f.cart()->setFiadoMode({{QStringLiteral("id"), 1}},
                               {{QStringLiteral("available"), 1000.0}});
        f.session.backend.on("GET", kList, listing({sale(12, "pending")}));
        // The two product 7 lines, one with quantity "2" as text and one with 3, merge into a
        // single line of 5. Product 8 has no name and a quantity of "2,5". The expected total is
        // 5×5.25 + 14.25×1 + 5 additional = 45.50.
        f.session.backend.on(
            "GET", QStringLiteral("get_sale.php/12"),
            FakeReply::json(
                200,
                R"({"success":true,"data":{"id":12,"discount_amount":"0.00","additional_amount":5,)"
                R"("items":[{"product_id":7,"product_name":"Leite","quantity":"2","unit_price":"5.25"},)"
                R"({"product_id":7,"product_name":"Leite","quantity":3,"unit_price":5.25},)"
                R"({"product_id":8,"quantity":"2,5","unit_price":"14.25"}]}})"));
        SalesHistoryScreen* screen = f.open();
        clickAction(screen->table(), 0, Action::Resume);
        QTRY_COMPARE(f.openedSections, QList<int>{0});
        // The resume message writes the amount with a dot, "R$ 45.50".
        QCOMPARE(f.lastMessage(), QStringLiteral("Venda #12 carregada - R$ 45.50"));
        QCOMPARE(f.lastColour(), AppTheme::primary);
        const QList<SaleItem> lines = f.cart()->saleItems();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].quantity, 5.0);
        // The nameless product gets the name "Produto", and its "2,5" quantity is read as 1.
        QCOMPARE(lines[1].productName, QStringLiteral("Produto"));
        QCOMPARE(lines[1].quantity, 1.0);
        // Credit mode is turned off by the resume.
        QVERIFY(!f.cart()->isFiadoMode());
        QTRY_COMPARE(f.navigator()->depth(), 1);
        QVERIFY(!f.topRoute());
    }

    // A sale whose lines do not all read leaves the cart exactly as it was.
    void resumeIsAllOrNothing() {
        // The cart starts with product 99, which must still be the only item afterwards.
        HistoryFixture f;
        f.cart()->addItem(
            SaleItem{.productId = 99, .productName = QStringLiteral("Antes"), .unitPrice = 3});
        f.session.backend.on("GET", kList, listing({sale(12, "pending")}));
        // The second line has its product id as a string and no quantity or price, and the whole
        // sale is rejected because of it.
        f.session.backend.on(
            "GET", QStringLiteral("get_sale.php/12"),
            FakeReply::json(
                200, R"({"success":true,"data":{"id":12,"items":[)"
                     R"({"product_id":7,"quantity":1,"unit_price":2},{"product_id":"8"}]}})"));
        SalesHistoryScreen* screen = f.open();
        clickAction(screen->table(), 0, Action::Resume);
        QTRY_COMPARE(
            f.lastMessage(),
            QStringLiteral("Erro ao carregar venda: resposta do servidor em formato inesperado"));
        // The cart keeps its one item, still product 99.
        QCOMPARE(f.cart()->saleItems().size(), 1);
        QCOMPARE(f.cart()->saleItems().first().productId, qint64(99));
        // The main window was not opened, and the history stays the current page.
        QVERIFY(f.openedSections.isEmpty());
        QCOMPARE(f.navigator()->currentPage(), screen);
    }

    void resumeFailures_data() {
        // Each row gives the reply to fetching sale 12 and the error message expected.
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a success")
            << FakeReply::json(200, R"({"success":false})")
            << QStringLiteral(
                   "Erro ao retomar venda: Exception: Dados da venda não encontrados ou inválidos");
        // A success reply whose data has no id is treated as invalid data, with the same message
        // as a failure.
        QTest::newRow("no id")
            << FakeReply::json(200, R"({"success":true,"data":{"items":[]}})")
            << QStringLiteral(
                   "Erro ao retomar venda: Exception: Dados da venda não encontrados ou inválidos");
        // A 404 gets its own message rather than the reply's "HTTP 404".
        QTest::newRow("not found") << FakeReply::json(404, R"({"message":"HTTP 404"})")
                                   << QStringLiteral("Venda não encontrada ou já foi finalizada");
    }
    void resumeFailures() {
        QFETCH(FakeReply, reply);
        QFETCH(QString, message);
        HistoryFixture f;
        f.session.backend.on("GET", kList, listing({sale(12, "pending")}));
        f.session.backend.on("GET", QStringLiteral("get_sale.php/12"), reply);
        SalesHistoryScreen* screen = f.open();
        clickAction(screen->table(), 0, Action::Resume);
        // The longer timeout leaves room for any retry the fetch makes before the error shows.
        QTRY_COMPARE_WITH_TIMEOUT(f.lastMessage(), message, kHangMs);
        QCOMPARE(f.lastColour(), AppTheme::danger);
        QVERIFY(!f.topRoute());
        QCOMPARE(f.navigator()->currentPage(), screen);
        // The cart, empty at the start, stays empty.
        QVERIFY(f.cart()->saleItems().isEmpty());
        // The error snack bar carries a button.
        QTRY_VERIFY(SnackBarMessenger::of(f.window.get())->currentSnackBar());
        QVERIFY(SnackBarMessenger::of(f.window.get())
                    ->currentSnackBar()
                    ->findChild<QAbstractButton*>());
    }

    // A cancelled sale kept its amount in success green beside a red
    // "Cancelada", in the table and on its receipt: its amount is neutral.
    void cancelledSaleAmountIsNotGreen() {
        // One sale of each status, with the cancelled sale last, in row 2.
        HistoryFixture f;
        f.session.backend.on(
            "GET", kList,
            listing({sale(3, "completed"), sale(2, "pending"), sale(1, "cancelled")}));
        SalesHistoryScreen* screen = f.open();
        SalesHistoryTable* table = screen->table();
        QTRY_COMPARE(screen->model()->saleCount(), 3);
        // The viewport's image is in device pixels, while row rectangles are logical, so each box
        // is scaled by the image's ratio before cropping.
        const QImage rows = table->viewport()->grab().toImage();
        const qreal ratio = rows.devicePixelRatio();
        auto greenIn = [&rows, ratio](const QRect& rect) {
            const QRect box(rect.topLeft() * ratio, rect.size() * ratio);
            return pixelsOf(rows.copy(box), AppTheme::successText);
        };
        // Completed and pending rows show green in their amount; the cancelled row shows none.
        QVERIFY(greenIn(table->rowRect(0)) > 0);
        QVERIFY(greenIn(table->rowRect(1)) > 0);
        QCOMPARE(greenIn(table->rowRect(2)), 0);
        snapshot(f.window.get(), QStringLiteral("sales_history_cancelled_amount"));

        // Each pass opens the receipt as the new root, replacing the previous page.
        for (const char* status : {"completed", "cancelled"}) {
            SaleInvoiceScreen* receipt = f.openReceipt(
                R"({"id":12,"final_amount":41,"total_amount":41,"status":")" + QByteArray(status) +
                R"(","sale_date":"2024-03-10T15:30:00Z","items":[],"payments":[]})");
            auto* total = child<QLabel>(receipt, QStringLiteral("invoiceTotal"));
            QTRY_VERIFY(total->isVisible());
            const int green = pixelsOf(total->grab().toImage(), AppTheme::successText);
            // On the receipt, green must be absent from the total of the cancelled sale and
            // present on the completed one.
            QVERIFY2(qstrcmp(status, "cancelled") == 0 ? green == 0 : green > 0, status);
            snapshot(f.window.get(), QStringLiteral("sale_invoice_") + QLatin1String(status));
        }
    }

    // Details open the receipt of the same record, not a copy.
    void detailsOpenTheReceipt() {
        // One completed sale is listed; a click on its row should open the receipt.
        HistoryFixture f;
        f.session.backend.on("GET", kList, listing({sale(12, "completed")}));
        SalesHistoryScreen* screen = f.open();
        // The point (40, 20) inside row 0 lies away from the action buttons, so the click opens
        // the details.
        QTest::mouseClick(screen->table()->viewport(), Qt::LeftButton, {},
                          screen->table()->rowRect(0).topLeft() + QPoint(40, 20));
        QTRY_COMPARE(f.navigator()->depth(), 2);
        auto* receipt = qobject_cast<SaleInvoiceScreen*>(f.navigator()->currentPage());
        QVERIFY(receipt);
        // The receipt holds the very object the model holds, as the identical address shows.
        QCOMPARE(&receipt->sale(), screen->model()->saleAt(0).get());
    }

    void receiptTexts() {
        HistoryFixture f;
        // Without a customer name the receipt shows "Consumidor". The upper-case "PENDING" still
        // reads as pending. The units are 1+2+3 = 6. The subtotal is 46 against a total of 41
        // after the 5 discount. An additional of 0 gets no line.
        SaleInvoiceScreen* receipt = f.openReceipt(
            R"({"id":12,"customer_cpf":"529.982.247-25","user_name":"Elisa","final_amount":41,)"
            R"("total_amount":46,"discount_amount":5,"additional_amount":0,"status":"PENDING",)"
            R"("sale_date":"2024-03-10T15:30:00Z",)"
            R"("items":[{"product_name":"Leite","quantity":1,"unit_price":5,"total_price":5},)"
            R"({"product_name":"Pão","quantity":2,"unit_price":10,"total_price":20},)"
            R"({"product_name":"Café","quantity":3,"unit_price":7,"total_price":21}],)"
            R"("payments":[{"payment_method":"dinheiro","amount":41,"amount_paid":41,"change":0},)"
            R"({"payment_method":"cartao_credito","amount":0}]})");
        auto text = [receipt](const char* name) {
            return child<QLabel>(receipt, QString::fromLatin1(name))->text();
        };
        QCOMPARE(text("invoiceDate"), QStringLiteral("10/03/2024 15:30"));  // as held, no shift
        QCOMPARE(text("invoiceCustomer"), QStringLiteral("Cliente: Consumidor"));
        QCOMPARE(text("invoiceCpf"), QStringLiteral("CPF: 529.982.247-25"));
        QCOMPARE(text("invoiceSeller"), QStringLiteral("Vendedor: Elisa"));
        QCOMPARE(text("invoiceStatus"), QStringLiteral("Pendente"));
        QCOMPARE(text("invoiceUnits"), QStringLiteral("6 unidades"));
        QCOMPARE(text("invoiceSubtotal"), QStringLiteral("R$ 46,00"));
        QCOMPARE(text("invoiceDiscount"), QStringLiteral("R$ 5,00"));
        QVERIFY(!receipt->findChild<QLabel*>(QStringLiteral("invoiceAdditional")));
        QCOMPARE(text("invoiceTotal"), QStringLiteral("R$ 41,00"));
        // The second payment shows its method text as given, with the credit-card icon.
        QCOMPARE(text("invoicePaymentMethod1"), QStringLiteral("cartao_credito"));
        QCOMPARE(child<QLabel>(receipt, QStringLiteral("invoicePaymentIcon1"))
                     ->property("iconName")
                     .toString(),
                 QStringLiteral("credit_card"));
        // A cash payment whose amount paid equals its amount, with no change, reads as exact.
        QCOMPARE(text("invoiceExact0"), QStringLiteral("Valor exato (sem troco)"));
        // The second payment has no amount paid, so no cash box is shown for it.
        QVERIFY(!receipt->findChild<QWidget*>(QStringLiteral("invoiceCashBox1")));
        // A pending sale's receipt offers resume.
        QVERIFY(receipt->resumeButton());
        QCOMPARE(receipt->resumeButton()->text(), QStringLiteral("Retomar Venda"));
        snapshot(f.window.get(), QStringLiteral("sale_invoice"));
        f.window->resize(900, 600);
        snapshot(f.window.get(), QStringLiteral("sale_invoice_900"));
    }

    // A long product name takes two lines, the second cut with an ellipsis.
    void receiptNamesTakeTwoLines_data() {
        // The long-name check runs at each of three window sizes.
        QTest::addColumn<QSize>("window");
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
        QTest::newRow("900x600") << QSize(900, 600);
    }
    void receiptNamesTakeTwoLines() {
        QFETCH(QSize, window);
        HistoryFixture f;
        f.window->resize(window);
        QString longName;
        // Forty repeats, trimmed of the trailing space, give a name far longer than two lines at
        // any of these widths.
        for (int i = 0; i < 40; ++i) longName += QStringLiteral("Biscoito recheado ");
        longName = longName.trimmed();
        SaleInvoiceScreen* receipt = f.openReceipt(
            R"({"id":12,"final_amount":5,"total_amount":5,"status":"completed","sale_date":"2024-03-10T15:30:00Z",)"
            R"("items":[{"product_name":")" +
            longName.toUtf8() +
            R"(","quantity":1,"unit_price":5,"total_price":5}],"payments":[]})");
        QWidget* cell = child(receipt, QStringLiteral("invoiceItemName0"));
        auto* name = cell->findChild<ElidedText*>();
        QVERIFY(name);
        QTRY_VERIFY(name->isVisible() && name->width() > 0);
        // The name's lines at its current width: exactly two, the second ending in the ellipsis
        // character U+2026.
        const QStringList lines = name->lines(name->width());
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.last().endsWith(QChar(0x2026)), qPrintable(lines.last()));
        // The cell is exactly two line spacings tall, with no room for a third line.
        QCOMPARE(name->height(), 2 * name->fontMetrics().lineSpacing());
        // A picture per width is saved for viewing; nothing is checked on it.
        f.window->grab().save(QStringLiteral("/tmp/receipt_long_name_%1.png").arg(window.width()));
    }

    void cpfTexts_data() {
        // Each row gives a CPF as stored and as the receipt shows it.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // Eleven bare digits are grouped as 3.3.3-2.
        QTest::newRow("digits") << "52998224725"
                                << "529.982.247-25";
        QTest::newRow("formatted") << "529.982.247-25"
                                   << "529.982.247-25";
        // Values that are not eleven digits are returned as stored.
        QTest::newRow("ten digits as stored") << "529.982.247-2"
                                              << "529.982.247-2";
        QTest::newRow("twelve digits as stored") << "529982247251"
                                                 << "529982247251";
    }
    void cpfTexts() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(SaleInvoiceScreen::formatCpf(stored), shown);
    }

    void receiptOfACompletedSale() {
        HistoryFixture f;
        // A completed sale with no items and a cash payment with no amount paid.
        SaleInvoiceScreen* receipt =
            f.openReceipt(R"({"id":3,"customer_name":"Ana","status":"completed","items":[],)"
                          R"("payments":[{"payment_method":"dinheiro","amount":10,"change":0}]})");
        // A completed sale offers no resume button.
        QVERIFY(!receipt->resumeButton());
        QCOMPARE(child<QLabel>(receipt, QStringLiteral("invoiceCustomer"))->text(),
                 QStringLiteral("Cliente: Ana"));
        // With no items, the receipt shows its no-items placeholder.
        QVERIFY(receipt->findChild<QWidget*>(QStringLiteral("invoiceNoItems")));
        QVERIFY(
            !receipt->findChild<QWidget*>(QStringLiteral("invoiceCashBox0")));  // no amount paid
        // Without customer_cpf and user_name, the CPF and seller lines are left out.
        QVERIFY(!receipt->findChild<QLabel*>(QStringLiteral("invoiceCpf")));
        QVERIFY(!receipt->findChild<QLabel*>(QStringLiteral("invoiceSeller")));
    }

    void receiptResume() {
        HistoryFixture f;
        // The first fetch returns data null and fails; the second gives 2.5 units at 2 with a
        // discount of 1, so 5 − 1 = 4.00.
        f.session.backend.on(
            "GET", QStringLiteral("get_sale.php/12"),
            {FakeReply::json(200, R"({"success":true,"data":null})"),
             FakeReply::json(
                 200,
                 R"({"success":true,"data":{"id":12,"items":[)"
                 R"({"product_id":7,"quantity":"2.5","unit_price":"2"}],"discount_amount":1}})")});
        // The item already in the cart must survive the failed attempt and be replaced by the
        // successful one.
        f.cart()->addItem(
            SaleItem{.productId = 99, .productName = QStringLiteral("Antes"), .unitPrice = 3});
        // A receipt built from only an id and a pending status still shows the resume button.
        SaleInvoiceScreen* receipt = f.openReceipt(R"({"id":12,"status":"pending"})");
        QTest::mouseClick(receipt->resumeButton(), Qt::LeftButton);
        QTRY_COMPARE(f.lastMessage(),
                     QStringLiteral("Erro ao retomar venda: Falha ao obter dados da venda"));
        QCOMPARE(f.cart()->saleItems().size(), 1);  // untouched
        // The first message shown is in the primary colour, before the error replaces it.
        QCOMPARE(f.messages.first().colour,
                 AppTheme::primary);  // "Carregando venda..." with its spinner

        QTest::mouseClick(receipt->resumeButton(), Qt::LeftButton);
        QTRY_COMPARE(f.openedSections, QList<int>{0});
        // From the receipt the message reads "retomada", where resuming from the history said
        // "carregada".
        QTRY_COMPARE(f.lastMessage(), QStringLiteral("Venda #12 retomada - R$ 4.00"));
        QCOMPARE(f.cart()->saleItems().size(), 1);
        // The old item is gone; the cart holds one line with quantity 2.5.
        QCOMPARE(f.cart()->saleItems().first().quantity, 2.5);
    }
};

// Creates the application and runs each private slot as a test, the data-driven ones once per data
// row.
QTEST_MAIN(TestSalesHistoryScreen)
#include "tst_sales_history_screen.moc"
