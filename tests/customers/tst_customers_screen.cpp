// The customers section driven offscreen over the fake backend.
#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <memory>

#include "await_task.h"
#include "hang_wait.h"
#include "providers/auth_provider.h"
#include "providers/categories_provider.h"
#include "providers/customer_list_model.h"
#include "providers/customers_provider.h"
#include "providers/financial_provider.h"
#include "providers/grids_provider.h"
#include "providers/products_provider.h"
#include "providers/provider_registry.h"
#include "providers/sales_changes.h"
#include "providers/sales_provider.h"
#include "providers/stock_movements_provider.h"
#include "providers/stock_notification_provider.h"
#include "screens/customers/customer_card_view.h"
#include "screens/customers/customer_form_screen.h"
#include "screens/customers/customer_sidebar.h"
#include "screens/customers/customers_screen.h"
#include "screens/home/home_screen.h"
#include "screens/route_pages.h"
#include "services/api_service.h"
#include "widgets/common/app_window.h"
#include "widgets/common/circular_progress_indicator.h"
#include "widgets/common/modal_route.h"
#include "widgets/common/navigator.h"
#include "widgets/common/snack_bar.h"
#include "window_fixture.h"

using namespace ui_test;

namespace {

// Drives the customers section offscreen against a fake backend and checks what it shows and what
// it asks for. A Fixture, built on the window fixture, registers the providers the window needs,
// logs in an owner and sets a token. Its fallback serves customer GETs from its `all` list twenty
// to a page, using `failPages`, `delays` and `giveTotal`, writes PUT credit limits back into that
// list, and answers every other request with 404. The fallback reads these fields on each request,
// so tests set them before show, showLoaded or showComplete, or change them mid-test to alter
// later replies. Tests then read the section through its model, card view, labels found by object
// name, recorded requests and the messages the fixture collects.
const QColor kGreen(0x4C, 0xAF, 0x50);
// The three colours are compared with the snack bar's last colour: kGreen after a successful
// delete, kRed for failures, kOrange for the credit refusals in handOffRefusals.
const QColor kRed(0xF4, 0x43, 0x36);
const QColor kOrange(0xFF, 0x98, 0x00);

// One customer as the fake backend serves it. debt and limit default to zero and go out as
// pending_debt and credit_limit, so a test sets a customer's figures by editing these fields in
// Fixture::all.
struct Person {
    qint64 id;
    QString name;
    double debt = 0;
    double limit = 0;
};

QJsonObject customerJson(const Person& p) {
    return QJsonObject{{"id", p.id},
                       {"company_id", 1},
                       {"name", p.name},
                       {"email", QStringLiteral("c%1@loja.com").arg(p.id)},
                       {"phone", "11987654321"},
                       {"document", "52998224725"},
                       {"document_type", "cpf"},
                       {"credit_limit", p.limit},
                       {"pending_debt", p.debt},
                       {"is_active", 1}};
}

// totalPages is a QJsonValue so a row can send a number, a string or nothing. An undefined value
// leaves total_pages out, and a string sends the wrong type; loadFailures uses both. A negative
// total, the default, leaves "total" out, as in the searchCoversEveryCustomer row whose progress
// text names no total.
QByteArray pageBody(const QList<Person>& people, const QJsonValue& totalPages, int total = -1) {
    QJsonArray list;
    for (const Person& p : people) list.append(customerJson(p));
    // current_page is 1 on every page this builds, whichever page the request asked for.
    QJsonObject pagination{{"current_page", 1}, {"per_page", 20}};
    if (total >= 0) pagination.insert("total", total);
    if (!totalPages.isUndefined()) pagination.insert("total_pages", totalPages);
    return QJsonDocument(
               QJsonObject{{"success", true}, {"customers", list}, {"pagination", pagination}})
        .toJson(QJsonDocument::Compact);
}

// `count` customers named "Cliente 0001" ... in list order.
QList<Person> people(int count, int from = 1) {
    QList<Person> out;
    for (int i = from; i < from + count; ++i)
        out.append({i, QStringLiteral("Cliente %1").arg(i, 4, 10, QLatin1Char('0')), 0, 100});
    return out;
}

// Returns the value of the first "page" query entry as an int, or 0 when the request has no page.
// The fallbacks raise that 0 to 1 with std::max, so a request without a page is served as the
// first page.
int pageOf(const RecordedRequest& request) {
    for (const auto& [key, value] : request.query())
        if (key == QLatin1String("page")) return value.toInt();
    return 0;
}

// The constructor only prepares state; no screen exists until show(). Tests therefore set all,
// giveTotal, failPages, delays or behindAnotherSection between building the Fixture and calling
// one of the show methods.
class Fixture : public WindowFixture {
public:
    Fixture() {
        // These providers are registered before any CustomersScreen exists, because show() builds
        // the screen only later.
        auto& registry = ProviderRegistry::instance();
        registry.registerProvider<StockNotificationProvider>();
        registry.registerProvider<FinancialProvider>();
        registry.registerProvider<ProductsProvider>();
        registry.registerProvider<CategoriesProvider>();
        registry.registerProvider<GridsProvider>();
        registry.registerProvider<SalesProvider>();
        registry.registerProvider<StockMovementsProvider>();
        // The logged-in user is an owner of company 1, the company_id that every served customer
        // carries.
        User user;
        user.id = 7;
        user.name = QStringLiteral("Dona Maria");
        user.email = QStringLiteral("dona@loja.com");
        user.userType = QStringLiteral("owner");
        user.companyId = 1;
        auth()->setCurrentUser(user);
        // The token is set last. Tests that need it absent clear it after building the Fixture, as
        // loadFailures, deleteWithoutTokenDoesNothing and handOffRefusals do.
        ApiService::setAuthToken(QStringLiteral("tok"));
        // Pages of `all`, 20 each; whatever else the window asks gets a refusal.
        backend().setFallback([this](const RecordedRequest& r) {
            // Only GETs whose path ends in /customers.php are served as pages. The slice uses
            // QList::mid, which returns an empty list past the end, so a page beyond the last
            // answers with no customers.
            if (r.method == "GET" && r.path.endsWith(QLatin1String("/customers.php"))) {
                const int page = std::max(1, pageOf(r));
                // A page in failPages answers 500 every time it is asked for, until the test
                // removes it. The check comes before the delay is set, so a failing page answers
                // at once.
                if (failPages.contains(page)) return FakeReply::json(500, "{}");
                // total_pages is rounded up: 50 customers give (50 + 19) / 20 = 3 pages, the last
                // holding 10, and 3003 give 151. The total count is sent only when giveTotal is
                // set.
                FakeReply reply = FakeReply::json(
                    200, pageBody(all.mid((page - 1) * 20, 20), (int(all.size()) + 19) / 20,
                                  giveTotal ? int(all.size()) : -1));
                // QHash::value gives 0 for a page with no entry, so only pages listed in delays
                // are held back.
                reply.delayMs = delays.value(page);
                return reply;
            }
            // A PUT changes the limit of the person whose id matches, in place. The next GET of
            // that page therefore serves the saved value, which
            // savedLimitShowsOnTheCardAndInTheFigures relies on.
            if (r.method == "PUT" && r.path.endsWith(QLatin1String("/customers.php"))) {
                const QJsonObject body = r.jsonBody();
                for (Person& p : all) {
                    // The whole list is scanned with no break, so every person with that id would
                    // change.
                    if (p.id != body.value(QStringLiteral("id")).toInteger()) continue;
                    p.limit = body.value(QStringLiteral("credit_limit")).toDouble();
                }
                return FakeReply::json(200, "{\"success\":true}");
            }
            // Any request that reaches this fallback and is neither case above gets 404 with
            // success false.
            return FakeReply::json(404, "{\"success\":false,\"message\":\"sem rota\"}");
        });
    }

    FakeBackend& backend() { return session.backend; }

    // Builds a new CustomersScreen on each call and makes it the navigator root. With
    // behindAnotherSection it becomes the second page of a stacked widget whose first page is a
    // blank widget, so it is built and loads while hidden. The window gets the given width but
    // always AppWindow::kHeight.
    CustomersScreen* show(int width = AppWindow::kWidth) {
        window->resize(width, AppWindow::kHeight);
        screen = new CustomersScreen;
        if (behindAnotherSection) {
            // As the main window keeps it: built at once, shown when chosen.
            sections = new QStackedWidget;
            sections->addWidget(new QWidget);
            sections->addWidget(screen);
            navigator()->setRoot(sections);
        } else {
            navigator()->setRoot(screen);
        }
        window->show();
        // qFatal ends the whole test binary, not only the current test, so a window that never
        // appears stops every later test as well.
        if (!QTest::qWaitForWindowExposed(window.get())) qFatal("window not exposed");
        return screen;
    }
    // Shows the section and waits for its first page (the others follow by
    // themselves, one after another).
    CustomersScreen* showLoaded(int width = AppWindow::kWidth) {
        show(width);
        // Ready once a customers GET has been recorded and either cards have arrived or loading
        // has stopped. The second condition lets a failed first page count as ready. A load that
        // never sends a request, as without a token, never meets the first condition, which is why
        // loadFailures calls show() instead.
        if (!hang_wait::until([this] {
                return !pagesAsked().isEmpty() &&
                       (screen->listModel()->loadedCount() > 0 || !screen->isLoading());
            }))
            qFatal("first page never came");
        return screen;
    }
    // Shows the section and waits until every page has arrived.
    CustomersScreen* showComplete(int width = AppWindow::kWidth) {
        show(width);
        // This waits on the provider's hasEveryCustomer, so a page that keeps failing ends the run
        // through qFatal. Tests that call showComplete leave failPages empty.
        if (!hang_wait::until([this] { return screen->customers()->hasEveryCustomer(); }))
            qFatal("the pages never all came");
        return screen;
    }

    // Page numbers of the customers GETs in the order they were sent, repeats included, so a
    // retried page appears twice, as in {1, 2, 2, 3}. Other requests are left out, and a GET with
    // no page counts as 0.
    QList<int> pagesAsked() {
        QList<int> pages;
        for (const RecordedRequest& r : backend().requests())
            if (r.method == "GET" && r.path.endsWith(QLatin1String("/customers.php")))
                pages.append(pageOf(r));
        return pages;
    }

    // Looks the label up by object name under screen, which is null until show() has run.
    QString labelText(const QString& name) { return child<QLabel>(screen, name)->text(); }

    // Fifty customers by default: three pages holding 20, 20 and 10.
    QList<Person> all = people(50);
    bool giveTotal = false;  // whether "pagination" says how many customers there are
    QSet<int> failPages;
    QHash<int, int> delays;
    bool behindAnotherSection = false;  // shown only once sections->setCurrentWidget(screen)
    // Set only by show(), and only when behindAnotherSection is true;
    // choiceMarkStandsBesideTheLabel uses it to bring the section forward.
    QStackedWidget* sections = nullptr;
    CustomersScreen* screen = nullptr;
};

// The customer a click at `at` (window coordinates) would open, or 0 where
// it would land on no card (the band over the results, a message, a gap).
qint64 customerAt(Fixture& f, QPoint at) {
    CustomerCardView* view = f.screen->cardView();
    QWidget* hit = f.window->childAt(at);
    // childAt returns the topmost widget under the point. Anything lying over the viewport, such
    // as the search band or a notice, makes the point miss the viewport and gives 0.
    if (hit != view->viewport()) return 0;
    // Item rectangles are in viewport coordinates, so the window point is mapped first. A point in
    // a gap between cards matches no row and gives 0.
    const QPoint local = view->viewport()->mapFrom(f.window.get(), at);
    for (int i = 0; i < f.screen->listModel()->rowCount(); ++i)
        if (view->itemRect(i).contains(local)) return f.screen->listModel()->customerAt(i).id;
    return 0;
}

// Sets the scroll bar and processes pending events once, so the view has reacted to the new
// position before the test checks anything.
void scrollTo(CustomersScreen* screen, int value) {
    screen->cardView()->verticalScrollBar()->setValue(value);
    QCoreApplication::processEvents();
}

}  // namespace

// Slots ending in _data give rows to the slot of the same name. Each test builds its own Fixture,
// so no backend, window or token state carries over between tests.
class TestCustomersScreen : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first test and before any Fixture is built.
    void initTestCase() { setUpLook(); }

    // The cards at the two common screen sizes, one under the mouse and
    // another chosen by keyboard, the busy item after them.
    void cardsHoverAndKeysAtScreenSizes_data() {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void cardsHoverAndKeysAtScreenSizes() {
        QFETCH(QSize, window);
        Fixture f;
        f.all = people(5);
        // Every page answers the same five people with total_pages 5, so more pages are always
        // expected after the first. Pages above 1 are held for a minute, which keeps the busy item
        // on screen for the whole test.
        f.backend().setFallback([](const RecordedRequest& r) {
            FakeReply reply = FakeReply::json(200, pageBody(people(5), 5));
            if (pageOf(r) > 1) reply.delayMs = 60000;  // more are on their way
            return reply;
        });
        f.window->resize(window);
        CustomersScreen* s = f.showLoaded(window.width());
        // show() used the row's width but AppWindow::kHeight, so the full row size is applied
        // again once the first page is in.
        f.window->resize(window);
        CustomerCardView* view = s->cardView();
        QTRY_VERIFY(view->busySpinner()->isVisible());
        // The busy item is the view's last item, below the five cards, and the spinner sits inside
        // it.
        const QRect busy = view->itemRect(view->itemCount() - 1);
        QVERIFY(busy.top() > view->itemRect(4).bottom());
        QVERIFY(busy.contains(view->busySpinner()->geometry().center()));
        // The pointer is a hand over a card and an arrow over the busy item, which opens nothing.
        hoverAt(view->viewport(), view->itemRect(0).center());
        QCOMPARE(view->viewport()->cursor().shape(), Qt::PointingHandCursor);
        hoverAt(view->viewport(), busy.center());
        QCOMPARE(view->viewport()->cursor().shape(), Qt::ArrowCursor);
        // The pointer is left over the first card's menu button for the snapshot taken at the end.
        hoverAt(view->viewport(), view->menuButtonRect(0).center());
        view->setFocus();
        // Right moves one card and Down one row of cards, so from card 1 it reaches 1 +
        // columnCount. End and Home jump to the last and the first card; with five cards the last
        // is row 4, so End stops short of the busy item.
        QTest::keyClick(view, Qt::Key_Right);
        QCOMPARE(view->currentRow(), 1);
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(view->currentRow(), 1 + view->columnCount());
        QTest::keyClick(view, Qt::Key_End);
        QCOMPARE(view->currentRow(), 4);
        QTest::keyClick(view, Qt::Key_Home);
        QCOMPARE(view->currentRow(), 0);
        QTest::keyClick(view, Qt::Key_Right);
        snapshot(f.window.get(), QStringLiteral("customers_hover_keys_") + QTest::currentDataTag());
    }

    // --- paging ------------------------------------------------------------

    void firstLoadShowsOnlyTheBusyItem() {
        Fixture f;
        // A one-minute delay on page 1 holds the first reply for the whole test, so the view holds
        // nothing but the spinner item.
        f.delays.insert(1, 60000);
        CustomersScreen* s = f.show();
        QTRY_COMPARE(f.pagesAsked(), QList<int>{1});
        QVERIFY(s->isLoading());
        QCOMPARE(s->listModel()->rowCount(), 0);
        QCOMPARE(s->cardView()->itemCount(), 1);  // the spinner alone
        QVERIFY(s->cardView()->isBusyItemVisible());
        QVERIFY(s->cardView()->isVisible());
    }

    // The list held the pages a scroll brought, and its figures were theirs:
    // every page is now asked for after the first, one after another, with
    // no scroll; the busy item shows until the last has come.
    void everyPageIsReadAfterTheFirst() {
        Fixture f;
        // Page 2 is held for 300 ms. While it waits, pagesAsked is {1, 2} with no page 3, which
        // shows that pages are asked one at a time.
        f.delays.insert(2, 300);
        CustomersScreen* s = f.showLoaded();
        QCOMPARE(s->listModel()->loadedCount(), 20);
        // rawQuery is compared byte for byte, so the first request must carry page and limit in
        // exactly this order.
        QCOMPARE(f.backend().requests().first().rawQuery, QByteArray("page=1&limit=20"));
        QTRY_COMPARE(f.pagesAsked(), (QList<int>{1, 2}));
        QVERIFY(s->cardView()->isBusyItemVisible());
        QTRY_COMPARE(f.pagesAsked(), (QList<int>{1, 2, 3}));
        QTRY_VERIFY(s->customers()->hasEveryCustomer());
        QCOMPARE(s->listModel()->loadedCount(), 50);
        // currentPage is the last page received; 50 customers make 3 pages.
        QCOMPARE(s->currentPage(), 3);
        QVERIFY(!s->cardView()->isBusyItemVisible());
        // Scrolling to the end asks for nothing more.
        scrollTo(s, 0);
        scrollTo(s, s->cardView()->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        QCOMPARE(f.pagesAsked(), (QList<int>{1, 2, 3}));
    }

    // Cards that do not fill the view are no reason to stop: the figures
    // need every customer.
    void pagesAreReadWhileTheCardsDoNotFillTheView() {
        Fixture f;
        // Each page brings two people numbered from page × 2 − 1, so page 3 gives 5 and 6, and
        // claims 5 pages and 10 customers. Two cards cannot fill the view, which leaves the scroll
        // bar's maximum at 0.
        f.backend().setFallback([](const RecordedRequest& r) {
            const int page = std::max(1, pageOf(r));
            return FakeReply::json(200, pageBody(people(2, page * 2 - 1), 5, 10));
        });
        CustomersScreen* s = f.showLoaded();
        QCOMPARE(s->cardView()->verticalScrollBar()->maximum(), 0);
        QTRY_VERIFY(s->customers()->hasEveryCustomer());
        QCOMPARE(f.pagesAsked(), (QList<int>{1, 2, 3, 4, 5}));
        QCOMPARE(s->listModel()->loadedCount(), 10);
    }

    // A search that shortens the list pulls the position back: not a scroll,
    // so nothing beyond the search's own pass over the pages left is asked.
    void narrowingTheListAsksForNoPage() {
        Fixture f;
        CustomersScreen* s = f.showLoaded();
        // The view is put 300 pixels short of its end before the search shortens the list.
        scrollTo(s, s->cardView()->verticalScrollBar()->maximum() - 300);
        // Of the 50 customers only "Cliente 0007" contains 0007, so one card is left and the view
        // goes back to the top.
        QTest::keyClicks(child<QLineEdit>(s, QStringLiteral("customerSearchField")), "0007");
        QCOMPARE(s->listModel()->rowCount(), 1);
        QCOMPARE(s->cardView()->verticalScrollBar()->value(), 0);
        QTRY_VERIFY(!s->isSearchingAllPages());
        QCoreApplication::processEvents();
        // Three pages are what 50 customers need, and none of them was asked for twice.
        QCOMPARE(f.pagesAsked(), (QList<int>{1, 2, 3}));
    }

    // Customer search missed every customer past the pages a scroll had
    // brought: with 3,003 customers the last one was "Nenhum cliente
    // encontrado". A search text now has every page asked for, showing how far.
    void searchCoversEveryCustomer_data() {
        QTest::addColumn<bool>("giveTotal");
        QTest::addColumn<QString>("progress");
        // Both progress texts count the 40 customers of pages 1 and 2, loaded before page 3 is
        // held. Only the first names a total, because only that row's reply carries one.
        QTest::newRow("the reply counts the customers")
            << true << "Buscando em 40 de 3003 clientes...";
        QTest::newRow("it does not") << false << "Buscando em 40 clientes...";
    }
    void searchCoversEveryCustomer() {
        QFETCH(bool, giveTotal);
        QFETCH(QString, progress);
        Fixture f;
        f.giveTotal = giveTotal;
        // 3002 plain customers, then Maria Oliveira as 3003, the only match for the search and the
        // last customer on page 151.
        f.all = people(3002);
        f.all.append({3003, QStringLiteral("Maria Oliveira"), 80, 500});
        f.delays.insert(3, 60000);  // the pass stops at page 3 until the test lets it go on
        CustomersScreen* s = f.showLoaded();
        QLineEdit* search = child<QLineEdit>(s, QStringLiteral("customerSearchField"));
        search->setFocus();
        QTest::keyClicks(search, "Maria Oliveira");
        QTRY_COMPARE(f.pagesAsked(), (QList<int>{1, 2, 3}));
        QTRY_COMPARE(f.labelText(QStringLiteral("customerSearchProgressText")), progress);
        QVERIFY(child<QWidget>(s, QStringLiteral("customerSearchProgress"))->isVisible());
        QVERIFY(s->cardView()->isVisible());  // no "Nenhum cliente encontrado" before the end
        snapshot(f.window.get(), QStringLiteral("customers_search_progress"));

        // F5 drops the held page and starts again from page 1; the search goes on to the end.
        f.delays.clear();
        // F5 is sent to the search field. With delays cleared, the new pass reads every page, from
        // 1 through 151.
        QTest::keyClick(search, Qt::Key_F5);
        QTRY_VERIFY_WITH_TIMEOUT(!s->isSearchingAllPages(), kHangMs);
        QCOMPARE(s->listModel()->loadedCount(), 3003);
        QCOMPARE(s->listModel()->rowCount(), 1);
        QCOMPARE(s->listModel()->customerAt(0).id, 3003);
        QVERIFY(!child<QWidget>(s, QStringLiteral("customerSearchProgress"))->isVisible());
        // Three requests were made before F5 and 151 after it, one for each page of the new pass,
        // ending with 151.
        QCOMPARE(f.pagesAsked().size(), 3 + 151);
        QCOMPARE(f.pagesAsked().last(), 151);
    }

    // The band that tells how far a search has got lies over the results: no
    // card moves as it shows or hides, so a click meant for one card never
    // opens the panel of the card that slid under the pointer.
    void searchBandMovesNoCard_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1366;
        QTest::newRow("wide, three columns") << 1920;
        QTest::newRow("narrow") << 900;
    }
    void searchBandMovesNoCard() {
        QFETCH(int, width);
        Fixture f;
        // 80 customers make four pages. Page 3 fails, so the reading stops with 40 loaded.
        f.all = people(80);
        f.failPages.insert(3);
        CustomersScreen* s = f.showLoaded(width);
        QTRY_COMPARE(f.pagesAsked(), (QList<int>{1, 2, 3}));
        QTRY_VERIFY(!s->isLoading());
        QWidget* band = child<QWidget>(s, QStringLiteral("customerSearchProgress"));
        QVERIFY(!band->isVisible());
        // Where a pointer would rest: near the top and the bottom of each card.
        CustomerCardView* view = s->cardView();
        QList<QPoint> points;
        for (int i = 0; i < s->listModel()->rowCount(); ++i) {
            const QRect card = view->itemRect(i);
            // Only cards wholly inside the viewport give points, so cards cut off by its edges add
            // none.
            if (!view->viewport()->rect().contains(card)) continue;
            // Two points per card, 6 pixels in from its top and bottom edges and centred across
            // it.
            for (const QPoint p : {QPoint(card.center().x(), card.top() + 6),
                                   QPoint(card.center().x(), card.bottom() - 6)})
                points.append(view->viewport()->mapTo(f.window.get(), p));
        }
        // At least two fully shown cards are needed for the comparison to mean anything.
        QVERIFY(points.size() >= 4);
        const auto underPoints = [&] {
            QList<qint64> ids;
            for (const QPoint p : points) ids.append(customerAt(f, p));
            return ids;
        };
        // Two lists agree when each point hits the same customer in both, or hits no card in at
        // least one of them. A 0 on either side is accepted because the band may cover a point; a
        // different customer under the same point is not.
        const auto sameCards = [](const QList<qint64>& a, const QList<qint64>& b) {
            for (qsizetype i = 0; i < a.size(); ++i)
                if (a[i] && b[i] && a[i] != b[i]) return false;
            return true;
        };
        const QList<qint64> before = underPoints();
        // Before the search, fewer than half the points may miss a card, so the later comparison
        // is not made mostly over empty space.
        QVERIFY(std::count(before.begin(), before.end(), 0) < before.size() / 2);

        // A text every customer matches: the pass stops at the failed page and says so.
        QLineEdit* search = child<QLineEdit>(s, QStringLiteral("customerSearchField"));
        // "cliente" matches every name, so all the cards stay while the band appears.
        QTest::keyClicks(search, "cliente");
        QTRY_VERIFY(band->isVisible());
        QTRY_VERIFY(!s->isSearchingAllPages());
        QCoreApplication::processEvents();
        snapshot(f.window.get(), QStringLiteral("customers_band_%1").arg(width));
        const QList<qint64> banded = underPoints();
        QVERIFY2(sameCards(before, banded),
                 qPrintable(QDebug::toString(before) + " / " + QDebug::toString(banded)));

        // The pass goes on to the end and the band goes.
        f.failPages.clear();
        // With the failure cleared, the resume button lets the pass read the rest; all 80
        // customers load.
        QTest::mouseClick(child<QAbstractButton>(s, QStringLiteral("customerSearchResume")),
                          Qt::LeftButton);
        QTRY_COMPARE(s->listModel()->loadedCount(), 80);
        QTRY_VERIFY(!band->isVisible());
        QCoreApplication::processEvents();
        // The cards are the newest now: the failed-page notice the band lay
        // over goes with it and gives its room back, the one move they make.
        QWidget* kept = child<QWidget>(s, QStringLiteral("customersKept"));
        QVERIFY(!kept->isVisible());
        // The view's top must match where the notice's top was, showing that the hidden notice no
        // longer takes room above the cards.
        QCOMPARE(inWindow(view).top(), inWindow(kept).top());
    }

    // A failed page ends the pass instead of asking again and again, and says
    // the search is incomplete; "Continuar busca" asks for that page again and
    // the pass goes on from there, as a new search text would.
    void failedPageEndsTheSearchPass_data() {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("Continuar busca") << true;
        QTest::newRow("another search text") << false;
    }
    void failedPageEndsTheSearchPass() {
        QFETCH(bool, byButton);
        Fixture f;
        f.all = people(80);
        f.failPages.insert(3);
        // Page 3 fails during the first reading, and one message is recorded.
        CustomersScreen* s = f.showLoaded();
        // The reading of every page stops at the failed one.
        QTRY_COMPARE(f.pagesAsked(), (QList<int>{1, 2, 3}));
        QTRY_COMPARE(f.messages.size(), 1);
        QLineEdit* search = child<QLineEdit>(s, QStringLiteral("customerSearchField"));
        // A search text tries that page once more, and stops there again.
        QTest::keyClicks(search, "0080");
        // The search asks for page 3 once more. pagesAsked is unchanged after events are
        // processed, so it does not keep asking.
        QTRY_COMPARE(f.pagesAsked(), (QList<int>{1, 2, 3, 3}));
        QTRY_VERIFY(!s->isSearchingAllPages());
        QCoreApplication::processEvents();
        QCOMPARE(f.pagesAsked(), (QList<int>{1, 2, 3, 3}));
        QCOMPARE(f.messages.size(), 2);
        // The second failure is announced in red, like the first.
        QCOMPARE(f.lastColour(), kRed);
        QVERIFY(child<QWidget>(s, QStringLiteral("customerSearchProgress"))->isVisible());
        QCOMPARE(f.labelText(QStringLiteral("customerSearchProgressText")),
                 QStringLiteral("Busca interrompida em 40 clientes"));
        QAbstractButton* resume = child<QAbstractButton>(s, QStringLiteral("customerSearchResume"));
        QVERIFY(resume->isVisible());

        f.failPages.clear();
        if (byButton)
            QTest::mouseClick(resume, Qt::LeftButton);
        else
            QTest::keyClick(search, Qt::Key_Backspace);
        QTRY_COMPARE(s->listModel()->loadedCount(), 80);
        // Both ways ask for page 3 again and then page 4. The resume starts at the failed page,
        // not at page 1.
        QCOMPARE(f.pagesAsked(), (QList<int>{1, 2, 3, 3, 3, 4}));
        QVERIFY(!child<QWidget>(s, QStringLiteral("customerSearchProgress"))->isVisible());
        // 008 matches both Cliente 0008 and Cliente 0080, so that row expects two cards.
        QCOMPARE(s->listModel()->rowCount(), byButton ? 1 : 2);  // "0080"; "008": 0008 and 0080
    }

    // A reply that cannot be read showed its error, then "Nenhum cliente
    // cadastrado", as if the company had no customers.
    void unreadableReplyKeepsTheErrorState() {
        Fixture f;
        // Every request gets a 200 reply whose body stops in the middle of an object and cannot be
        // parsed.
        f.backend().setFallback([](const RecordedRequest&) {
            return FakeReply::json(200, "{\"success\":true,\"customers\":[{\"id\":");
        });
        CustomersScreen* s = f.show();
        QTRY_VERIFY(!f.messages.isEmpty());
        QTRY_COMPARE(f.labelText(QStringLiteral("customersEmptyTitle")),
                     QStringLiteral("Erro ao carregar clientes"));
        QCOMPARE(f.labelText(QStringLiteral("customersEmptyHint")),
                 f.lastMessage().mid(QStringLiteral("Erro ao carregar clientes: ").size()));
        QAbstractButton* retry = child<QAbstractButton>(s, QStringLiteral("customersRetryButton"));
        QVERIFY(retry->isVisible());
        snapshot(f.window.get(), QStringLiteral("customers_error"));

        // The retry is served a readable page holding two customers, with one page in total.
        f.backend().setFallback(
            [](const RecordedRequest&) { return FakeReply::json(200, pageBody(people(2), 1)); });
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_COMPARE(s->listModel()->loadedCount(), 2);
        QVERIFY(s->cardView()->isVisible());
    }

    // After a sale or a debt payment elsewhere the cards kept the old
    // "Pendente": the section reads the list again when it is next shown.
    void figuresReadAgainAfterASale_data() {
        QTest::addColumn<bool>("sold");
        QTest::newRow("a sale was made meanwhile") << true;
        QTest::newRow("nothing was sold") << false;
    }
    void figuresReadAgainAfterASale() {
        QFETCH(bool, sold);
        Fixture f;
        // One customer on one page, so each reading of the list is exactly one request.
        f.all = {{1, QStringLiteral("Ana"), 0, 500}};
        CustomersScreen* s = f.showLoaded();
        QVERIFY(s->listModel()->customerAt(0).pendingDebt.isZero());
        // Another page over the section, as the sales section or a credit account is.
        auto away =
            f.navigator()->push(standIn(QStringLiteral("elsewhere"), QStringLiteral("Vendas")));
        QTRY_VERIFY(!s->isVisible());
        // The debt changes on the backend in both rows. Only the row that raises sales_changes
        // sees a new reading when the section is shown again, as {1, 1} against {1} shows.
        f.all[0].debt = 42.5;
        if (sold) sales_changes::raise();
        f.navigator()->pop();
        QTRY_VERIFY(s->isVisible());
        if (sold) {
            QTRY_VERIFY(!s->isLoading() && s->listModel()->rowCount() == 1);
            QCOMPARE(
                s->listModel()->index(0).data(CustomerListModel::PendingDebtTextRole).toString(),
                QStringLiteral("R$ 42,50"));
            QCOMPARE(f.pagesAsked(), (QList<int>{1, 1}));
        } else {
            QCoreApplication::processEvents();
            QCOMPARE(f.pagesAsked(), QList<int>{1});
        }
        // Shown again without a further sale: nothing more is asked.
        auto awayAgain =
            f.navigator()->push(standIn(QStringLiteral("elsewhere"), QStringLiteral("Vendas")));
        QTRY_VERIFY(!s->isVisible());
        f.navigator()->pop();
        QTRY_VERIFY(s->isVisible());
        QTRY_VERIFY(!s->isLoading());
        QCOMPARE(f.pagesAsked().size(), sold ? 2 : 1);
    }

    // A page that failed is asked for again: the page number moved on only
    // for pages that arrived.
    void failedLoadMoreKeepsItsPage() {
        Fixture f;
        // Page 2 fails, so only the 20 customers of page 1 load.
        f.failPages.insert(2);
        CustomersScreen* s = f.showLoaded();
        const int end = s->cardView()->verticalScrollBar()->maximum();
        QTRY_COMPARE(f.pagesAsked(), (QList<int>{1, 2}));
        QTRY_VERIFY(!s->isLoading());
        // The message is compared whole, repeated prefixes included, so any change in how the load
        // error is wrapped shows up here.
        QCOMPARE(f.lastMessage(),
                 QStringLiteral("Erro ao carregar clientes: Exception: Erro ao carregar clientes: "
                                "Exception: Erro interno do servidor ao carregar clientes"));
        QCOMPARE(f.lastColour(), kRed);
        // currentPage stays at 1 and hasMore stays true: the page number moves on only for pages
        // that arrived.
        QCOMPARE(s->currentPage(), 1);
        QCOMPARE(s->listModel()->loadedCount(), 20);
        QVERIFY(s->hasMore());
        // The customers shown stay, and the list says they are not the newest.
        auto* kept = child<QWidget>(s, QStringLiteral("customersKept"));
        QVERIFY(kept->isVisible());
        // It takes its own room above the cards: the first ones keep their
        // name and ⋮ in sight at every size.
        for (const QSize size : {QSize(1366, 768), QSize(1920, 1080), QSize(900, 600)}) {
            f.window->resize(size);
            QTRY_COMPARE(f.window->size(), size);
            QVERIFY(child<QWidget>(s, QStringLiteral("customersKeptRetry"))->isVisible());
            // Both rectangles are taken in window coordinates, so the check holds whatever parent
            // each widget has.
            QVERIFY(!inWindow(kept).intersects(inWindow(s->cardView())));
            snapshot(f.window.get(), QStringLiteral("customers_kept_rows_%1").arg(size.width()));
        }
        f.window->resize(AppWindow::kWidth, AppWindow::kHeight);
        QTRY_COMPARE(f.window->size(), QSize(AppWindow::kWidth, AppWindow::kHeight));
        // Where the cards begin while the notice shows, at the default size, kept for the final
        // comparison.
        const QRect cardsAt = inWindow(s->cardView());

        // Scrolling to the end asks for that page again; the rest follow.
        f.failPages.clear();
        // 50 pixels before the end of the scroll range measured while only page 1 was loaded.
        scrollTo(s, end - 50);
        QTRY_COMPARE(f.pagesAsked(), (QList<int>{1, 2, 2, 3}));
        QTRY_COMPARE(s->listModel()->loadedCount(), 50);
        // Customer 21 is the first of page 2, so the retried page was applied in order.
        QCOMPARE(s->listModel()->customerAt(20).id, 21);  // no customer skipped
        QCOMPARE(s->currentPage(), 3);
        QVERIFY(!kept->isVisible());
        // Gone, it gives its room back to the cards.
        QCOMPARE(inWindow(s->cardView()).top(), cardsAt.top() - inWindow(kept).height());
    }

    // A refresh while a page is on its way sends its own first-page request;
    // the older reply, arriving first, is dropped.
    void refreshDuringALoadDropsItsReply() {
        Fixture f;
        f.delays.insert(2, 100);  // page 2 is on its way when the refresh starts
        CustomersScreen* s = f.showLoaded();
        QTRY_COMPARE(f.pagesAsked(), (QList<int>{1, 2}));
        f.delays.insert(1, 300);  // the refresh's page comes after the running one
        QList<int> seen;
        // Records loadedCount on every model reset. A reset with 40 customers would mean the old
        // page 2 was applied after the refresh began.
        connect(s->listModel(), &QAbstractItemModel::modelReset, s,
                [&seen, s] { seen.append(s->listModel()->loadedCount()); });
        QVERIFY(s->isLoading());
        f.delays.insert(2, 60000);  // the refreshed list's page 2 waits
        // Calls the refresh directly and waits for it. Its page 1 takes 300 ms, so the old page 2,
        // due after 100 ms, arrives first, and the test expects it to be dropped.
        awaitTask(s->_loadCustomers(true));
        // The first three requests are the old load's pages 1 and 2, then the refresh's page 1.
        // The refreshed list's page 2, held for a minute, may follow; only the first three are
        // compared.
        QCOMPARE(f.pagesAsked().mid(0, 3), (QList<int>{1, 2, 1}));
        QCOMPARE(s->listModel()->loadedCount(), 20);
        QCOMPARE(s->currentPage(), 1);
        QVERIFY2(!seen.contains(40), "the dropped page was applied");
        // Dropping the old reply shows no message at all.
        QVERIFY(f.messages.isEmpty());
    }

    void loadFailures_data() {
        QTest::addColumn<bool>("token");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("loaded");
        QTest::addColumn<QString>("message");
        // Without a token nothing is sent, so pagesAsked is empty and nothing is loaded.
        QTest::newRow("no login token: nothing sent")
            << false << QByteArray() << 0
            << QStringLiteral("Erro ao carregar clientes: Exception: Token não encontrado");
        // When total_pages is missing or is text, the page's three customers stay on screen and
        // hasMore stays true.
        QTest::newRow("no page count: customers kept, flag kept")
            << true << pageBody(people(3), QJsonValue()) << 3
            << QStringLiteral(
                   "Erro ao carregar clientes: TypeError: \"total_pages\" holds Null, expected "
                   "num");
        QTest::newRow("page count as text") << true << pageBody(people(3), QStringLiteral("4")) << 3
                                            << QStringLiteral(
                                                   "Erro ao carregar clientes: TypeError: "
                                                   "\"total_pages\" holds String, expected num");
    }
    void loadFailures() {
        QFETCH(bool, token);
        QFETCH(QByteArray, body);
        QFETCH(int, loaded);
        QFETCH(QString, message);
        Fixture f;
        // The token is cleared after the Fixture set it and before the screen is shown, so the
        // first load already finds none.
        if (!token) ApiService::clearAuthToken();
        f.backend().setFallback(
            [body](const RecordedRequest&) { return FakeReply::json(200, body); });
        CustomersScreen* s = f.show();
        QTRY_COMPARE(f.lastMessage(), message);
        QCOMPARE(f.lastColour(), kRed);
        QCOMPARE(s->listModel()->loadedCount(), loaded);
        QVERIFY(s->hasMore());
        QVERIFY(!s->isLoading());
        // One request with a token, none without.
        QCOMPARE(f.pagesAsked().size(), token ? 1 : 0);
    }

    // --- search, figures, empty states --------------------------------------

    void searchIsInstantAndLocal() {
        Fixture f;
        // Two names start with an accent or a capital, which tests both the sort order and a match
        // that ignores case.
        f.all = {{1, QStringLiteral("Zélia"), 0, 10},
                 {2, QStringLiteral("álvaro"), 5, 10},
                 {3, QStringLiteral("Ana"), 0, 10}};
        CustomersScreen* s = f.showLoaded();
        QCOMPARE(s->listModel()->customerAt(2).id, 2);  // á after Z
        QLineEdit* search = child<QLineEdit>(s, QStringLiteral("customerSearchField"));
        QTest::keyClicks(search, "AN");
        // The query is kept in lower case: "AN" becomes "an", which matches Ana only.
        QCOMPARE(s->searchQuery(), QStringLiteral("an"));
        QCOMPARE(s->listModel()->rowCount(), 1);
        QTest::keyClick(search, Qt::Key_Space);
        QCOMPARE(s->listModel()->rowCount(), 0);  // not trimmed
        // The filtering used only the customers already loaded: there is still a single request.
        QCOMPARE(f.pagesAsked(), QList<int>{1});
        // Sorting by debt with the search cleared puts álvaro, the only one owing 5, first.
        press(s, QStringLiteral("sort_debt"));
        QCOMPARE(s->sortBy(), QStringLiteral("debt"));
        search->clear();
        QCOMPARE(s->listModel()->customerAt(0).id, 2);
    }

    void emptyStates_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("hint");
        const QString none = QStringLiteral("Nenhum cliente cadastrado");
        const QString first = QStringLiteral("Adicione seu primeiro cliente");
        const QString notFound = QStringLiteral("Nenhum cliente encontrado");
        const QString adjust = QStringLiteral("Tente ajustar sua busca");
        // With a debt filter and no search text, the empty state reads as though there were no
        // customers at all. Once a search text is typed, the search's messages win.
        QTest::newRow("debt filter matching nobody") << "with_debt"
                                                     << "" << none << first;
        QTest::newRow("search matching nobody") << "all"
                                                << "zzz" << notFound << adjust;
        QTest::newRow("both: the search decides") << "with_debt"
                                                  << "zzz" << notFound << adjust;
    }
    void emptyStates() {
        QFETCH(QString, filter);
        QFETCH(QString, typed);
        QFETCH(QString, title);
        QFETCH(QString, hint);
        Fixture f;
        // Two customers, neither owing anything, so with_debt leaves none.
        f.all = people(2);
        CustomersScreen* s = f.showLoaded();
        press(s, QStringLiteral("filter_") + filter);
        QTest::keyClicks(child<QLineEdit>(s, QStringLiteral("customerSearchField")), typed);
        QCOMPARE(f.labelText(QStringLiteral("customersEmptyTitle")), title);
        QCOMPARE(f.labelText(QStringLiteral("customersEmptyHint")), hint);
        QVERIFY(child<QWidget>(s, QStringLiteral("customersEmpty"))->isVisible());
        QVERIFY(!s->cardView()->isVisible());
    }

    void figures_data() {
        QTest::addColumn<QList<Person>>("loaded");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("debt");
        QTest::addColumn<QString>("credit");
        QTest::addColumn<bool>("narrowCards");
        QTest::addColumn<bool>("pendingCard");
        // The figures show amounts with a point and two decimals, such as R$ 150.25, unlike the
        // cards' comma. In these rows the narrow stat cards show only when there is a customer,
        // and the pending card only when someone owes.
        QTest::newRow("none") << QList<Person>{} << "0 clientes"
                              << "R$ 0.00"
                              << "R$ 0.00" << false << false;
        QTest::newRow("one without debt") << QList<Person>{{1, "Ana", 0, 150}} << "1 cliente"
                                          << "R$ 0.00"
                                          << "R$ 150.00" << true << false;
        QTest::newRow("debt with a point")
            << QList<Person>{{1, "Ana", 12.5, 150}, {2, "Bia", 0, 0.25}} << "2 clientes"
            << "R$ 12.50"
            << "R$ 150.25" << true << true;
    }
    void figures() {
        QFETCH(QList<Person>, loaded);
        QFETCH(QString, count);
        QFETCH(QString, debt);
        QFETCH(QString, credit);
        QFETCH(bool, narrowCards);
        QFETCH(bool, pendingCard);
        Fixture f;
        f.all = loaded;
        CustomersScreen* s = f.showLoaded();
        snapshot(f.window.get(), QStringLiteral("customers_wide_") + QTest::currentDataTag());
        press(s, QStringLiteral("filter_no_debt"));  // figures ignore the filter
        QCOMPARE(f.labelText(QStringLiteral("customerCountText")), count);
        // The total card shows the bare number of customers.
        QCOMPARE(f.labelText(QStringLiteral("statTotalValue")), QString::number(loaded.size()));
        QCOMPARE(f.labelText(QStringLiteral("statDebtValue")), debt);
        QCOMPARE(f.labelText(QStringLiteral("statCreditValue")), credit);
        // 900 pixels wide is the narrow layout, where the count moves into a badge.
        f.window->resize(900, 700);
        QTRY_VERIFY(s->isNarrow());
        QCOMPARE(f.labelText(QStringLiteral("customerCountBadge")), count);
        QCOMPARE(child<QWidget>(s, QStringLiteral("customerStatCards"))->isVisible(), narrowCards);
        if (narrowCards) {
            QWidget* pending = nullptr;
            // The stat cards share one object name; the pending card is told apart by its "stat"
            // property.
            for (QWidget* card : s->findChildren<QWidget*>(QStringLiteral("customerStatCard")))
                if (card->property("stat") == QStringLiteral("pending")) pending = card;
            QVERIFY(pending);
            QCOMPARE(pending->isVisible(), pendingCard);
        }
        snapshot(f.window.get(), QStringLiteral("customers_narrow_") + QTest::currentDataTag());
    }

    // "20 clientes", "Total de Clientes 20", "Com Pendências 2" and "Total em
    // Débito R$ 31.46" with 3,003 customers: the figures were one page's.
    // The count is the backend's total at once; the sums wait for the last
    // page; then every figure is the company's.
    void figuresAreTheCompanys() {
        Fixture f;
        // With the total in the reply, the count is right from the first page.
        f.giveTotal = true;
        f.all = people(3003);
        // 13.48 + 17.98 = 31.46, owed by one customer on page 1 and one on page 151. The debt
        // figure can only reach 31.46 after the last page.
        f.all[4].debt = 13.48;     // on the first page
        f.all[3002].debt = 17.98;  // on the last
        // Page 2 is held for 400 ms, which keeps the section between its first and last page while
        // the first labels are read.
        f.delays.insert(2, 400);
        CustomersScreen* s = f.showLoaded();
        QCOMPARE(f.labelText(QStringLiteral("customerCountText")), QStringLiteral("3003 clientes"));
        QCOMPARE(f.labelText(QStringLiteral("statTotalValue")), QStringLiteral("3003"));
        // Until every page is in, the pending and debt figures show an ellipsis instead of a
        // partial sum.
        QCOMPARE(f.labelText(QStringLiteral("statPendingValue")), QStringLiteral("…"));
        QCOMPARE(f.labelText(QStringLiteral("statDebtValue")), QStringLiteral("…"));
        snapshot(f.window.get(), QStringLiteral("customers_figures_reading"));
        QTRY_VERIFY_WITH_TIMEOUT(s->customers()->hasEveryCustomer(), kHangMs);
        QCOMPARE(f.labelText(QStringLiteral("customerCountText")), QStringLiteral("3003 clientes"));
        QCOMPARE(f.labelText(QStringLiteral("statTotalValue")), QStringLiteral("3003"));
        QCOMPARE(f.labelText(QStringLiteral("statPendingValue")), QStringLiteral("2"));
        QCOMPARE(f.labelText(QStringLiteral("statDebtValue")), QStringLiteral("R$ 31.46"));
        // 3003 limits of 100 sum to R$ 300300.00.
        QCOMPARE(f.labelText(QStringLiteral("statCreditValue")), QStringLiteral("R$ 300300.00"));
        snapshot(f.window.get(), QStringLiteral("customers_figures_complete"));
    }

    // A limit saved as 500,23 left the card at "Limite R$ 1500,00" and the
    // figures as they were: after a save the cards and the figures are read
    // again, every page.
    void savedLimitShowsOnTheCardAndInTheFigures() {
        Fixture f;
        f.all = people(45);
        // 44 limits of 100 and one of 1500: 4400 + 1500 = 5900.
        f.all[4].limit = 1500;
        CustomersScreen* s = f.showComplete();
        QCOMPARE(f.labelText(QStringLiteral("statCreditValue")), QStringLiteral("R$ 5900.00"));
        // Opens the edit panel for Cliente 0005 through the card menu's edit entry.
        s->chooseMenuEntry(s->listModel()->customerAt(4), QStringLiteral("edit"));
        ModalRoute* panel = nullptr;
        QTRY_VERIFY(
            (panel = f.window->findChild<ModalRoute*>(QStringLiteral("customerSidebarPanel"))));
        // The field takes a comma decimal. The PUT handler stores 500.23, so the credit figure
        // becomes 5900 − 1500 + 500.23 = 4900.23.
        type(panel, QStringLiteral("customerCreditLimitField"), QStringLiteral("500,23"));
        press(panel, QStringLiteral("customerSidebarSave"));
        QTRY_COMPARE(f.backend().count("PUT", QStringLiteral("customers.php")), 1);
        // More than three pages asked means the save started a new reading of the list.
        QTRY_VERIFY(f.pagesAsked().size() > 3);
        QTRY_VERIFY_WITH_TIMEOUT(s->customers()->hasEveryCustomer(), kHangMs);
        QCOMPARE(s->listModel()->customerAt(4).id, 5);
        QCOMPARE(s->listModel()->index(4).data(CustomerListModel::CreditLimitTextRole).toString(),
                 QStringLiteral("R$ 500,23"));
        QCOMPARE(f.labelText(QStringLiteral("statCreditValue")), QStringLiteral("R$ 4900.23"));
    }

    // The floating "Novo Cliente" lay over the last cards' figures
    // ("Pendente R$ 17,98"): scrolled to its end, the list keeps them clear.
    void floatingButtonLeavesTheLastCardsClear_data() {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
        QTest::newRow("900x600") << QSize(900, 600);
    }
    void floatingButtonLeavesTheLastCardsClear() {
        QFETCH(QSize, window);
        Fixture f;
        f.all = people(45);
        // Every customer owes something, so every card has a pending figure the button could
        // cover.
        for (Person& p : f.all) p.debt = 17.98;
        f.window->resize(window);
        CustomersScreen* s = f.showComplete(window.width());
        // show() used AppWindow::kHeight, so the row's full size is applied again before anything
        // is measured.
        f.window->resize(window);
        QTRY_COMPARE(f.window->size(), window);
        CustomerCardView* view = s->cardView();
        scrollTo(s, view->verticalScrollBar()->maximum());
        QWidget* fab = child<QWidget>(s, QStringLiteral("newCustomerFab"));
        // The button's rectangle in the screen's coordinates; each card is mapped the same way
        // before the test.
        const QRect button(fab->mapTo(s, QPoint(0, 0)), fab->size());
        // Each item's rectangle is moved from viewport to screen coordinates before testing. Items
        // scrolled out of sight lie outside the viewport, away from the button.
        for (int row = 0; row < view->itemCount(); ++row) {
            const QRect card =
                view->itemRect(row).translated(view->viewport()->mapTo(s, QPoint(0, 0)));
            QVERIFY2(!card.intersects(button), qPrintable(QStringLiteral("card %1").arg(row)));
        }
        snapshot(f.window.get(), QStringLiteral("customers_fab_end_") + QTest::currentDataTag());
    }

    // At 1920x1080 the floating "Novo Cliente" lay over a card's "Pendente"
    // while the list was not at its end: wherever the list is scrolled, no
    // part of a card passes beneath the button, which stays bottom right.
    void floatingButtonNeverCoversACard_data() { floatingButtonLeavesTheLastCardsClear_data(); }
    void floatingButtonNeverCoversACard() {
        QFETCH(QSize, window);
        Fixture f;
        f.all = people(45);
        for (Person& p : f.all) p.debt = 17.98;
        f.window->resize(window);
        CustomersScreen* s = f.showComplete(window.width());
        f.window->resize(window);
        QTRY_COMPARE(f.window->size(), window);
        QWidget* fab = child<QWidget>(s, QStringLiteral("newCustomerFab"));
        const QRect button(fab->mapTo(s, QPoint(0, 0)), fab->size());
        QVERIFY(fab->isVisible());
        // The button sits 16 pixels in from both the right and the bottom edge of the screen.
        QCOMPARE(s->width() - button.right() - 1, 16);
        QCOMPARE(s->height() - button.bottom() - 1, 16);
        CustomerCardView* view = s->cardView();
        const QPoint origin = view->viewport()->mapTo(s, QPoint(0, 0));
        const int last = view->verticalScrollBar()->maximum();
        QVERIFY(last > 0);
        // Steps of 37 pixels, then exactly the maximum. min() makes the last step land on last,
        // where the loop breaks, so the end position is always tested.
        for (int position = 0;; position = std::min(last, position + 37)) {
            scrollTo(s, position);
            for (int row = 0; row < view->itemCount(); ++row) {
                // What of the card is in sight: the viewport clips the rest.
                const QRect shown = view->itemRect(row).intersected(view->viewport()->rect());
                // A card wholly outside the viewport cannot be covered and is skipped.
                if (shown.isEmpty()) continue;
                QVERIFY2(!shown.translated(origin).intersects(button),
                         qPrintable(QStringLiteral("card %1 at %2").arg(row).arg(position)));
            }
            if (position == 0)
                snapshot(f.window.get(),
                         QStringLiteral("customers_fab_top_") + QTest::currentDataTag());
            if (position == last) break;
        }
    }

    // --- layout -------------------------------------------------------------

    void layoutBreakpoints_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("narrow");
        QTest::addColumn<int>("columns");
        // 900 is the widest narrow layout; 901 to 1400 give two columns and 1401 gives three.
        QTest::newRow("900: narrow list") << 900 << true << 1;
        QTest::newRow("901: two columns") << 901 << false << 2;
        QTest::newRow("1400: two columns") << 1400 << false << 2;
        QTest::newRow("1401: three columns") << 1401 << false << 3;
    }
    void layoutBreakpoints() {
        QFETCH(int, width);
        QFETCH(bool, narrow);
        QFETCH(int, columns);
        Fixture f;
        CustomersScreen* s = f.showLoaded(width);
        QTRY_COMPARE(s->isNarrow(), narrow);
        QCOMPARE(s->cardView()->columnCount(), columns);
        QCOMPARE(s->cardView()->mode(),
                 narrow ? CustomerCardView::Mode::List : CustomerCardView::Mode::Grid);
        QCOMPARE(child<QWidget>(s, QStringLiteral("customersSidebar"))->isVisible(), !narrow);
        QCOMPARE(child<QWidget>(s, QStringLiteral("customersTopBar"))->isVisible(), narrow);
        QVERIFY(child<QWidget>(s, QStringLiteral("newCustomerFab"))->isVisible());
        QCOMPARE(child<QLineEdit>(s, QStringLiteral("customerSearchField"))->placeholderText(),
                 narrow ? QStringLiteral("Buscar por nome, telefone, documento...")
                        : QStringLiteral("Buscar cliente..."));
        if (!narrow) {
            const QRect card = s->cardView()->itemRect(0);
            // Grid cards are about 2.8 times as wide as they are tall, within 3 pixels.
            QVERIFY(qAbs(card.width() - card.height() * 2.8) < 3.0);
        }
        snapshot(f.window.get(), QStringLiteral("customers_") + QString::number(width));
    }

    // The chosen filter read "Todos os Client✓": its check mark was placed
    // once, for the width the button had then. Whatever width the sidebar
    // gets, the label is whole and the mark stands beside it.
    void choiceMarkStandsBesideTheLabel_data() {
        QTest::addColumn<int>("firstWidth");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("hidden");  // loaded behind another section, then chosen
        // Each window size is reached in three ways: wide from the start, after starting narrow at
        // 900, or loaded hidden behind another section and chosen afterwards.
        for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
            QTest::addRow("wide from the start, %dx%d", size.width(), size.height())
                << size.width() << size << false;
            QTest::addRow("narrow, then %dx%d", size.width(), size.height())
                << 900 << size << false;
            QTest::addRow("loaded behind another section, %dx%d", size.width(), size.height())
                << size.width() << size << true;
        }
    }
    void choiceMarkStandsBesideTheLabel() {
        QFETCH(int, firstWidth);
        QFETCH(QSize, window);
        QFETCH(bool, hidden);
        Fixture f;
        f.all = people(3);
        f.behindAnotherSection = hidden;
        CustomersScreen* s = f.showComplete(firstWidth);
        f.window->resize(window);
        // In the hidden rows the section becomes visible only here, after its pages were loaded
        // while it was hidden.
        if (hidden) f.sections->setCurrentWidget(s);
        QTRY_VERIFY(!s->isNarrow());
        auto check = [&](const QString& name) {
            auto* button = child<QPushButton>(s, name);
            QTRY_VERIFY(button->isVisible());
            QLabel* mark = button->findChild<QLabel*>(QStringLiteral("choiceCheck"));
            QVERIFY(mark);
            QTRY_VERIFY(mark->isVisible());
            // The label's end: padding, icon, a little room, then the text.
            const int textEnd = 12 + button->iconSize().width() + 4 +
                                button->fontMetrics().horizontalAdvance(button->text());
            QVERIFY2(mark->geometry().left() >= textEnd,
                     qPrintable(QStringLiteral("%1: mark at %2, text to %3, button %4 wide")
                                    .arg(name)
                                    .arg(mark->geometry().left())
                                    .arg(textEnd)
                                    .arg(button->width())));
            // Besides standing after the text, the mark must lie wholly inside the button.
            QVERIFY(button->rect().contains(mark->geometry()));
        };
        check(QStringLiteral("filter_all"));
        check(QStringLiteral("sort_name"));
        QTest::mouseClick(child<QPushButton>(s, QStringLiteral("filter_with_debt")),
                          Qt::LeftButton);
        QCOMPARE(s->filterStatus(), QStringLiteral("with_debt"));
        check(QStringLiteral("filter_with_debt"));
        snapshot(f.window.get(), QStringLiteral("customers_choice_") + QTest::currentDataTag());
    }

    // At 900x600 "Filtrar por Status" and "Ordenar por" were gone with
    // nothing to bring them back, while a filter chosen on a wide window
    // still hid customers. The narrow top bar shows the filter in force and
    // offers the sidebar's choices.
    void narrowLayoutShowsAndChangesFilterAndSort() {
        Fixture f;
        // Ana owes 10, Caio 30 and Bia nothing. with_debt leaves two, and sorting by debt puts
        // Caio before Ana.
        f.all = {{1, QStringLiteral("Ana"), 10, 100},
                 {2, QStringLiteral("Bia"), 0, 500},
                 {3, QStringLiteral("Caio"), 30, 50}};
        CustomersScreen* s = f.showComplete(1366);
        press(s, QStringLiteral("filter_with_debt"));
        f.window->resize(900, 600);
        QTRY_VERIFY(s->isNarrow());
        auto* chip = child<QLabel>(s, QStringLiteral("customersActiveFilter"));
        QTRY_VERIFY(chip->isVisible());
        QCOMPARE(chip->text(), QStringLiteral("Com Pendências"));
        QCOMPARE(s->listModel()->rowCount(), 2);
        snapshot(f.window.get(), QStringLiteral("customers_narrow_filter_in_force"));

        auto* button = child<QPushButton>(s, QStringLiteral("customersChoicesButton"));
        QVERIFY(button->isVisible());
        // A menu counts only when it exists and is visible.
        auto shownMenu = [s] {
            auto* menu = s->findChild<QMenu*>(QStringLiteral("customersChoicesMenu"));
            return menu && menu->isVisible() ? menu : nullptr;
        };
        // By keyboard: the button takes focus and Space opens the choices.
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = shownMenu()));
        QStringList labels;
        // Separators are skipped. The section headings are actions, so they appear among the
        // labels.
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) labels.append(a->text());
        QCOMPARE(
            labels,
            (QStringList{QStringLiteral("Filtrar por Status"), QStringLiteral("Todos os Clientes"),
                         QStringLiteral("Com Pendências"), QStringLiteral("Sem Pendências"),
                         QStringLiteral("Ordenar por"), QStringLiteral("Nome"),
                         QStringLiteral("Maior Débito"), QStringLiteral("Maior Limite")}));
        QVERIFY(menu->findChild<QAction*>(QStringLiteral("choice_filter_with_debt"))->isChecked());
        QVERIFY(menu->findChild<QAction*>(QStringLiteral("choice_sort_name"))->isChecked());
        snapshot(f.window.get(), QStringLiteral("customers_narrow_choices"));
        snapshot(menu, QStringLiteral("customers_narrow_choices_menu"));
        // trigger() applies the choice as a click on the entry would.
        menu->findChild<QAction*>(QStringLiteral("choice_sort_debt"))->trigger();
        menu->close();
        QCOMPARE(s->sortBy(), QStringLiteral("debt"));
        QCOMPARE(s->listModel()->customerAt(0).id, 3);
        QCOMPARE(s->listModel()->customerAt(1).id, 1);

        // By mouse: every customer again, and no filter shown.
        QTRY_VERIFY(!s->findChild<QMenu*>(QStringLiteral("customersChoicesMenu")));
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY((menu = shownMenu()));
        menu->findChild<QAction*>(QStringLiteral("choice_filter_all"))->trigger();
        menu->close();
        QCOMPARE(s->filterStatus(), QStringLiteral("all"));
        QCOMPARE(s->listModel()->rowCount(), 3);
        QVERIFY(!chip->isVisible());

        // The wide sidebar shows what was chosen on the narrow window.
        f.window->resize(1366, 768);
        QTRY_VERIFY(!s->isNarrow());
        QVERIFY(child<QPushButton>(s, QStringLiteral("filter_all"))->isChecked());
        QVERIFY(child<QPushButton>(s, QStringLiteral("sort_debt"))->isChecked());
    }

    // --- cards, menu, panels, pages -----------------------------------------

    void cardClickAndMenu() {
        Fixture f;
        CustomersScreen* s = f.showLoaded();
        CustomerCardView* view = s->cardView();
        // A click in the middle of the second card opens the detail panel for customer 2.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->itemRect(1).center());
        QTRY_VERIFY(s->showDetailSidebar());
        QCOMPARE(s->detailCustomer()->id, 2);
        QVERIFY(s->findChild<QWidget*>(QStringLiteral("customerDetailSidebar")));

        // A click on the first card's menu button opens the card menu, not the detail panel.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->menuButtonRect(0).center());
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = s->findChild<QMenu*>(QStringLiteral("customerCardMenu"))));
        QStringList labels;
        for (QAction* a : menu->actions()) labels.append(a->text());
        QCOMPARE(labels, (QStringList{QStringLiteral("Ver Detalhes"), QStringLiteral("Venda Fiada"),
                                      QStringLiteral("Editar"), QStringLiteral("Excluir")}));
        // Edit closes the detail panel and opens the form for customer 1 in editing mode.
        menu->findChild<QAction*>(QStringLiteral("menu_edit"))->trigger();
        QVERIFY(s->showSidebar());
        QVERIFY(!s->showDetailSidebar());
        QCOMPARE(s->editingCustomer()->id, 1);
        QVERIFY(s->findChild<CustomerSidebar*>()->isEditing());
    }

    void panelsOnTheWideLayout() {
        Fixture f;
        CustomersScreen* s = f.showLoaded();
        s->newCustomer();
        QVERIFY(s->showSidebar());
        QVERIFY(!s->editingCustomer());
        ModalRoute* form = s->findChild<ModalRoute*>(QStringLiteral("customerSidebarPanel"));
        QVERIFY(form);
        // The scrim removes the panel at once.
        QTest::mouseClick(form->barrier(), Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_VERIFY(!s->showSidebar());

        const Customer c = s->listModel()->customerAt(3);
        s->openCustomer(c);
        QVERIFY(s->showDetailSidebar());
        // Edit from the detail panel swaps the panels: the detail route goes away and the form
        // opens for the same customer.
        s->_onEditFromDetail();
        QVERIFY(!s->showDetailSidebar());
        QVERIFY(s->showSidebar());
        QCOMPARE(s->editingCustomer()->id, c.id);
        QTRY_VERIFY(!s->findChild<ModalRoute*>(QStringLiteral("customerDetailSidebarPanel")));

        // Too narrow: the panel is not drawn but stays open.
        form = s->findChild<ModalRoute*>(QStringLiteral("customerSidebarPanel"));
        f.window->resize(900, 700);
        QTRY_VERIFY(s->isNarrow());
        // When narrow, the panel is hidden but showSidebar stays true; back at 1280 wide it shows
        // again.
        QVERIFY(!form->isVisible());
        QVERIFY(s->showSidebar());
        f.window->resize(1280, 800);
        QTRY_VERIFY(form->isVisible());
    }

    void pagesOnTheNarrowLayout() {
        Fixture f;
        f.all = people(20);  // one page: each reading asks once
        CustomersScreen* s = f.showLoaded(900);
        // On the narrow layout the form is a page pushed on the navigator, not a panel.
        s->newCustomer();
        auto* page = qobject_cast<CustomerFormScreen*>(f.navigator()->currentPage());
        QVERIFY(page);
        QVERIFY(!page->isEditing());
        QVERIFY(!s->showSidebar());
        // pop(true) stands for a save: the list is read again, one more request.
        f.navigator()->pop(true);  // saved: page 1 again
        QTRY_COMPARE(f.pagesAsked(), (QList<int>{1, 1}));

        s->editCustomer(s->listModel()->customerAt(0));
        page = qobject_cast<CustomerFormScreen*>(f.navigator()->currentPage());
        QVERIFY(page && page->isEditing());
        f.navigator()->pop();  // left without saving: nothing reloaded
        QCoreApplication::processEvents();
        s->openCustomer(s->listModel()->customerAt(0));
        QCOMPARE(f.navigator()->currentPage()->objectName(),
                 QStringLiteral("customerDetailScreen"));
        f.navigator()->pop();
        QCoreApplication::processEvents();
        QCOMPARE(f.pagesAsked(), (QList<int>{1, 1}));
    }

    // The credit account page showed two back arrows: the title strip's and
    // its own bar's.
    void creditAccountPageHasOneBackArrow() {
        Fixture f;
        CustomersScreen* s = f.showLoaded(900);
        // On the narrow layout a card click opens the detail page.
        QTest::mouseClick(s->cardView()->viewport(), Qt::LeftButton, {},
                          s->cardView()->itemRect(0).center());
        QWidget* page = nullptr;
        QTRY_VERIFY(
            (page = f.window->findChild<QWidget*>(QStringLiteral("customerDetailScreen"))) &&
            page->isVisible());
        int backs = 0;
        // Visible back buttons of both names are counted across the whole window; there must be
        // exactly one.
        for (const char* name : {"titleStripBack", "customerDetailBack"})
            for (QWidget* w : f.window->findChildren<QWidget*>(QString::fromLatin1(name)))
                backs += w->isVisible();
        QCOMPARE(backs, 1);
        QVERIFY(child<QWidget>(page, QStringLiteral("customerDetailBack"))->isVisible());
    }

    // --- delete -------------------------------------------------------------

    void deleteFlow_data() {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // Cancelling sends nothing. A 500 on the delete shows its error, with the prefix twice, in
        // red.
        QTest::newRow("cancelled") << false << 200 << QString();
        QTest::newRow("deleted") << true << 200 << QStringLiteral("Cliente excluído com sucesso");
        QTest::newRow("refused")
            << true << 500
            << QStringLiteral(
                   "Erro ao excluir cliente: Erro ao excluir cliente: Erro de conexão: 500");
    }
    void deleteFlow() {
        QFETCH(bool, confirm);
        QFETCH(int, status);
        QFETCH(QString, message);
        Fixture f;
        f.all = people(20);  // one page: each reading asks once
        // DELETE has its own route answering with the row's status. The body says success either
        // way, so only the status differs between rows.
        f.backend().on("DELETE", QStringLiteral("customers.php"),
                       FakeReply::json(status, "{\"success\":true}"));
        CustomersScreen* s = f.showLoaded();
        const Customer c = s->listModel()->customerAt(4);
        // Starts the delete and keeps the task, which waits on the confirmation dialog.
        auto task = s->_deleteCustomer(c);
        QAbstractButton* button = nullptr;
        QTRY_VERIFY((button = f.window->findChild<QAbstractButton*>(
                         confirm ? QStringLiteral("deleteCustomerConfirm")
                                 : QStringLiteral("deleteCustomerCancel"))));
        QCOMPARE(f.window->findChild<QLabel*>(QStringLiteral("deleteCustomerName"))->text(),
                 QStringLiteral("\"Cliente 0005\"?"));
        QTest::mouseClick(button, Qt::LeftButton);
        awaitTask(std::move(task));
        QCOMPARE(f.backend().count("DELETE", QStringLiteral("customers.php")), confirm ? 1 : 0);
        // requests()[1] is the DELETE, right after the single page request, and its body carries
        // only the id.
        if (confirm) QCOMPARE(f.backend().requests()[1].body, QByteArray("{\"id\":5}"));
        QCOMPARE(f.lastMessage(), message);
        if (!message.isEmpty()) QCOMPARE(f.lastColour(), status == 200 ? kGreen : kRed);
        // A successful delete reads the list again, making two page requests.
        QCOMPARE(f.pagesAsked().size(), confirm && status == 200 ? 2 : 1);
    }

    // "Confirmar Exclusão" left the keyboard nowhere: it opens on
    // "Cancelar", and Enter or Escape sent to the window delete nothing.
    void deleteQuestionTakesTheKeyboard_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    void deleteQuestionTakesTheKeyboard() {
        QFETCH(int, key);
        Fixture f;
        f.all = people(20);
        CustomersScreen* s = f.showLoaded();
        // The window is activated and awaited so that the key is delivered to it.
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        auto task = s->_deleteCustomer(s->listModel()->customerAt(4));
        QAbstractButton* cancel = nullptr;
        QTRY_VERIFY((cancel = f.window->findChild<QAbstractButton*>(
                         QStringLiteral("deleteCustomerCancel"))));
        // The dialog opens with focus on Cancelar.
        QCOMPARE(QApplication::focusWidget(), cancel);
        // The key is sent to the window handle, not to the button, and neither key deletes
        // anything.
        QTest::keyClick(f.window->windowHandle(), Qt::Key(key));
        awaitTask(std::move(task));
        QCOMPARE(f.backend().count("DELETE", QStringLiteral("customers.php")), 0);
    }

    void deleteWithoutTokenDoesNothing() {
        Fixture f;
        CustomersScreen* s = f.showLoaded();
        // The token is cleared after loading, so the delete finds none: no dialog opens and no
        // message shows.
        ApiService::clearAuthToken();
        awaitTask(s->_deleteCustomer(s->listModel()->customerAt(0)));
        QVERIFY(!f.window->findChild<QWidget*>(QStringLiteral("deleteCustomerDialog")));
        QVERIFY(f.messages.isEmpty());
    }

    // --- the credit-sale hand-off --------------------------------------------

    void handOffRefusals_data() {
        QTest::addColumn<bool>("token");
        QTest::addColumn<double>("limit");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("checks");
        // A credit that is fully used: limit 500, used 500, nothing available.
        const QByteArray used =
            "{\"success\":true,\"data\":{\"credit\":{\"credit_limit\":500,\"used_credit\":500,"
            "\"available_credit\":0}}}";
        // checks is the number of credit-check requests: none without a token or with a listed
        // limit of 0, one otherwise.
        QTest::newRow("no token") << false << 500.0 << 200 << used
                                  << QStringLiteral("Token de autenticação não encontrado") << kRed
                                  << 0;
        QTest::newRow("listed limit 0: backend not asked")
            << true << 0.0 << 200 << used
            << QStringLiteral("Cliente não possui limite de crédito para vendas fiadas") << kOrange
            << 0;
        QTest::newRow("fully used")
            << true << 500.0 << 200 << used
            << QStringLiteral(
                   "Cliente não possui crédito disponível.\nLimite: R$ 500,00\nUsado: R$ 500,00")
            << kOrange << 1;
        QTest::newRow("check failed")
            << true << 500.0 << 403 << QByteArray("{\"success\":false,\"message\":\"Sem acesso\"}")
            << QStringLiteral("Erro ao iniciar venda fiada: Erro ao verificar crédito: Sem acesso")
            << kRed << 1;
    }
    void handOffRefusals() {
        QFETCH(bool, token);
        QFETCH(double, limit);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        QFETCH(QColor, colour);
        QFETCH(int, checks);
        Fixture f;
        // One customer whose listed limit comes from the row.
        f.all = {{9, QStringLiteral("Padaria"), 0, limit}};
        f.backend().on("GET", QStringLiteral("customer_credit"), FakeReply::json(status, reply));
        CustomersScreen* s = f.showLoaded();
        if (!token) ApiService::clearAuthToken();
        SalesProvider* cart = provider<SalesProvider>();
        cart->addItem(
            SaleItem{.productId = 3, .productName = QStringLiteral("Pão"), .unitPrice = 2.5});
        // After each refusal the cart keeps its one item and stays out of credit mode, and the
        // section stays the current page.
        awaitTask(s->_startFiadoSale(s->listModel()->customerAt(0)));
        QCOMPARE(f.lastMessage(), message);
        QCOMPARE(f.lastColour(), colour);
        QCOMPARE(f.backend().count("GET", QStringLiteral("customer_credit")), checks);
        if (checks)
            QCOMPARE(f.backend().requests().last().rawQuery,
                     QByteArray("action=check_credit&customer_id=9"));
        QVERIFY(!cart->isFiadoMode());
        QCOMPARE(cart->saleItems().size(), 1);
        QCOMPARE(f.navigator()->currentPage(), s);
    }

    // "Venda Fiada" while the credit read is slow: a message says the read
    // is under way until its answer comes, instead of nothing for 20 s.
    void slowCreditReadShowsItIsUnderWay() {
        Fixture f;
        f.all = {{9, QStringLiteral("Padaria Vizinha"), 0, 500}};
        FakeReply slow =
            FakeReply::json(200,
                            "{\"success\":true,\"data\":{\"credit\":{\"credit_limit\":500,"
                            "\"used_credit\":500,\"available_credit\":0}}}");
        // 1.5 seconds keeps the check pending long enough for the busy message to show.
        slow.delayMs = 1500;
        f.backend().on("GET", QStringLiteral("customer_credit"), slow);
        CustomersScreen* s = f.showLoaded();
        s->chooseMenuEntry(s->listModel()->customerAt(0), QStringLiteral("fiado"));
        const QString busy = QStringLiteral("Consultando o crédito de Padaria Vizinha...");
        SnackBarMessenger* messenger = SnackBarMessenger::of(s);
        QTRY_COMPARE_WITH_TIMEOUT(messenger->currentText(), busy, kHangMs);
        // The answer takes its place.
        QTRY_COMPARE_WITH_TIMEOUT(
            f.lastMessage(),
            QStringLiteral(
                "Cliente não possui crédito disponível.\nLimite: R$ 500,00\nUsado: R$ 500,00"),
            kHangMs);
        QTRY_VERIFY_WITH_TIMEOUT(messenger->currentText() != busy, kHangMs);
        QVERIFY(!messenger->queuedCount() || messenger->currentText() != busy);
    }

    void handOffOpensSalesInCreditMode() {
        Fixture f;
        // 499.99 owed of a 500 limit leaves 0.01 available, enough to start a credit sale.
        f.all = {{9, QStringLiteral("Padaria Vizinha"), 499.99, 500}};
        f.backend().on(
            "GET", QStringLiteral("customer_credit"),
            FakeReply::json(200,
                            "{\"success\":true,\"data\":{\"credit\":{\"credit_limit\":500,"
                            "\"used_credit\":499.99,\"available_credit\":0.01}}}"));
        f.navigator()->registerRoute(QStringLiteral("/home"), &buildHomeRoute);  // the real one
        CustomersScreen* s = f.showLoaded();
        SalesProvider* cart = provider<SalesProvider>();
        cart->addItem(
            SaleItem{.productId = 3, .productName = QStringLiteral("Pão"), .unitPrice = 2.5});
        Customer c = s->listModel()->customerAt(0);
        c.email.reset();  // an absent e-mail travels as none
        s->chooseMenuEntry(c, QStringLiteral("fiado"));
        QTRY_VERIFY(cart->isFiadoMode());
        const QVariantMap customer{{"id", qint64(9)},
                                   {"name", QStringLiteral("Padaria Vizinha")},
                                   {"document", QStringLiteral("52998224725")},
                                   {"phone", QStringLiteral("11987654321")},
                                   {"email", QVariant()}};
        QCOMPARE(*cart->fiadoCustomer(), customer);
        // The id must stay a 64-bit integer; typeId has to be LongLong, not just compare equal.
        QCOMPARE(cart->fiadoCustomer()->value("id").typeId(), QMetaType::LongLong);
        const QVariantMap credit{
            {"credit_limit", 500.0}, {"used_credit", 499.99}, {"available", 0.01}};
        QCOMPARE(*cart->customerCredit(), credit);
        QCOMPARE(cart->saleItems().size(), 1);  // the lines stay

        // A new main window is the only page, on "Vendas".
        QTRY_VERIFY(qobject_cast<HomeScreen*>(f.navigator()->currentPage()));
        auto* home = qobject_cast<HomeScreen*>(f.navigator()->currentPage());
        // After the hand-off the navigator holds only the home screen and cannot go back to the
        // customers section.
        QCOMPARE(f.navigator()->depth(), 1);
        QVERIFY(!f.navigator()->canPop());
        // Initial index 0 opens the section whose key is "vendas", as the next check confirms.
        QCOMPARE(home->initialIndex(), 0);
        QTRY_VERIFY(home->currentPage());
        QCOMPARE(home->currentPage()->property("sectionKey").toString(), QStringLiteral("vendas"));
        // A message after the hand-off is allowed, as long as it is not red.
        QVERIFY(f.messages.isEmpty() || f.lastColour() != kRed);
    }
};

// QTEST_MAIN creates a full QApplication, which the widgets need, unlike the GUI-less main of the
// provider tests.
QTEST_MAIN(TestCustomersScreen)
#include "tst_customers_screen.moc"
