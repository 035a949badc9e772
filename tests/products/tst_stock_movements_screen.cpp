// The "Movimentações" tab driven offscreen over the fake backend: its list
// states, the figures strip, the cards and the scroll that asks for the next
// page.
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "hang_wait.h"
#include "program_look.h"
#include "providers/provider_registry.h"
#include "providers/stock_movement_list_model.h"
#include "providers/stock_movements_provider.h"
#include "screens/products/stock_movements_screen.h"
#include "test_support.h"
#include "utils/date_time.h"
#include "widgets/common/app_window.h"
#include "widgets/common/kept_rows_notice.h"
#include "widgets/common/navigator.h"
#include "window_fixture.h"

// Registering FakeReply with the meta-type system lets QTest::addColumn and QFETCH carry whole
// replies as a data column, as listStates does.
Q_DECLARE_METATYPE(FakeReply)

using namespace std::chrono_literals;

namespace {

// Builds one movement object of type "in" that moves 5 units, from 10 to 15. `extra` is pasted
// just before the closing brace, so it must start with a comma, for example `,"reason":"x"`. When
// it is empty, the object ends right after created_at.
QByteArray movementJson(qint64 id, const QString& extra = {}) {
    return QStringLiteral(R"({"id":%1,"company_id":1,"product_id":7,"movement_type":"in",)"
                          R"("quantity":5,"previous_quantity":10,"new_quantity":15,"user_id":2,)"
                          R"("created_at":"2025-03-01 14:05:00"%2})")
        .arg(id)
        .arg(extra)
        .toUtf8();
}

// Builds a successful page holding `count` movements with ids first to first+count-1. For example,
// page(51, 20) gives ids 51 to 70. `rest` is pasted after the closing bracket of the array, so it
// must start with a comma; it carries the total and the optional stats. delayMs holds the answer
// back so an in-between state stays on screen long enough to be checked.
FakeReply page(int first, int count, const QByteArray& rest = R"(,"total":120)", int delayMs = 0) {
    QByteArray items;
    // A comma goes only before items after the first, so a count of 0 gives an empty array, which
    // is what the "none" row relies on.
    for (int i = 0; i < count; ++i) items += (i ? "," : "") + movementJson(first + i);
    FakeReply reply = FakeReply::json(
        200, R"({"success":true,"data":{"movements":[)" + items + "]" + rest + "}}");
    reply.delayMs = delayMs;
    return reply;
}

// Each test builds its own fixture, so no backend, window or registered provider is shared between
// tests.
class Fixture {
public:
    // The provider is registered before the window exists, and the screen is only created later in
    // open, so it can already get the provider when it is built.
    Fixture() : transport(backend) {
        ProviderRegistry::instance().registerProvider<StockMovementsProvider>();
        window = std::make_unique<AppWindow>();
        window->resize(1280, 800);
    }
    // The window goes first, so the screen is destroyed while its provider is still registered;
    // only then is the registry emptied.
    ~Fixture() {
        window.reset();
        ProviderRegistry::instance().clear();
    }
    // The replies are set on the route before the screen is created, so its first request already
    // finds them. Replies are handed out in request order: the scroll test's second page answers
    // the second request. A window that never gets exposed returns nullptr, which callers turn
    // into a failure with QVERIFY.
    StockMovementsScreen* open(const QList<FakeReply>& replies) {
        backend.on("GET", QStringLiteral("stock_movements.php"), replies);
        screen = new StockMovementsScreen;
        window->navigator()->setRoot(screen);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
        return screen;
    }
    template <typename T>
    T* find(const QString& name) const {
        return window->findChild<T*>(name);
    }
    // Gives the first visible widget among the four state widgets, in the listed order, or an
    // empty string while none is visible. Tests poll it with the QTRY macros.
    QString state() const {
        for (const char* name :
             {"movementsLoading", "movementsError", "movementsEmpty", "movementsContent"})
            if (auto* w = find<QWidget>(QString::fromLatin1(name)); w && w->isVisible())
                return QString::fromLatin1(name);
        return {};
    }
    // Counts every GET the backend has seen on the movements route, which is how tests prove that
    // a scroll or a retry asked exactly once.
    int requests() const { return backend.count("GET", QStringLiteral("stock_movements.php")); }

    // Declared before transport because transport is constructed from it, and members are built in
    // declaration order.
    FakeBackend backend;
    TransportUnderTest transport;
    std::unique_ptr<AppWindow> window;
    // Only a raw pointer: the fixture never deletes the screen itself.
    StockMovementsScreen* screen = nullptr;
};

}  // namespace

class TestStockMovementsScreen : public QObject {
    Q_OBJECT

private slots:
    // Applies the program's look once, before any test row runs.
    void initTestCase() { setUpLook(); }

    // Each row gives the reply, the state widget expected once loading ends, and the text that
    // state must show. The content row has no text to check.
    void listStates_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("movements") << page(1, 3, R"(,"total":3)") << "movementsContent"
                                   << "";
        QTest::newRow("none") << page(1, 0, R"(,"total":0)") << "movementsEmpty"
                              << "Nenhuma movimentação encontrada";
        // An HTTP 200 whose body says success false must still end in the error state, showing the
        // body's message.
        QTest::newRow("refused") << FakeReply::json(200,
                                                    R"({"success":false,"message":"Sem acesso"})")
                                 << "movementsError"
                                 << "Sem acesso";
    }
    void listStates() {
        QFETCH(FakeReply, reply);
        QFETCH(QString, state);
        QFETCH(QString, text);
        Fixture f;
        // The 300 ms delay keeps the loading state up long enough for the first QTRY to see it
        // before the final state replaces it.
        FakeReply slow = reply;
        slow.delayMs = 300;
        QVERIFY(f.open({slow}));
        QTRY_COMPARE(f.state(), QStringLiteral("movementsLoading"));
        QTRY_COMPARE_WITH_TIMEOUT(f.state(), state, kHangMs);
        // Opening the tab sends exactly one request, whatever state follows.
        QCOMPARE(f.requests(), 1);
        if (state == u"movementsEmpty")
            QCOMPARE(f.find<QLabel>(QStringLiteral("movementsEmptyText"))->text(), text);
        if (state == u"movementsError") {
            QCOMPARE(f.find<QLabel>(QStringLiteral("movementsErrorText"))->text(), text);
            // Swaps the route's answer for a two-row page. Retry must then lead from the error
            // state to content holding exactly those two rows.
            f.backend.replace("GET", QStringLiteral("stock_movements.php"),
                              page(1, 2, R"(,"total":2)"));
            QTest::mouseClick(f.find<QPushButton>(QStringLiteral("movementsRetryButton")),
                              Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(f.state(), QStringLiteral("movementsContent"), kHangMs);
            QCOMPARE(f.screen->listModel()->rowCount(), 2);
        }
        if (state == u"movementsContent") QCOMPARE(f.screen->listModel()->rowCount(), 3);
    }

    // With no stats the strip stays hidden. In "without exits" the stats lack "out", so out shows
    // 0 and "0 itens". Quantities are shown as "<n> itens", for example 30 becomes "30 itens".
    // "transfer" is sent, but no label is checked for it.
    void figuresStrip_data() {
        QTest::addColumn<QByteArray>("rest");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QStringList>("counts");
        QTest::addColumn<QStringList>("quantities");
        QTest::newRow("no stats") << QByteArray(R"(,"total":1)") << false << QStringList()
                                  << QStringList();
        QTest::newRow("without exits")
            << QByteArray(
                   R"(,"total":1,"stats":{"in":{"count":4,"quantity":30},"adjustment":{"count":1,"quantity":2},"transfer":{"count":9,"quantity":9}})")
            << true << QStringList{"4", "0", "1"} << QStringList{"30 itens", "0 itens", "2 itens"};
    }
    void figuresStrip() {
        QFETCH(QByteArray, rest);
        QFETCH(bool, shown);
        QFETCH(QStringList, counts);
        QFETCH(QStringList, quantities);
        Fixture f;
        QVERIFY(f.open({page(1, 1, rest)}));
        QTRY_COMPARE_WITH_TIMEOUT(f.state(), QStringLiteral("movementsContent"), kHangMs);
        QCOMPARE(f.find<QWidget>(QStringLiteral("movementStats"))->isVisible(), shown);
        // The order matches the counts and quantities columns. In the "no stats" row both lists
        // are empty, so the loop checks nothing.
        const QStringList keys{"in", "out", "adjustment"};
        for (int i = 0; i < counts.size(); ++i) {
            QCOMPARE(f.find<QLabel>(QStringLiteral("statCount_") + keys[i])->text(), counts[i]);
            QCOMPARE(f.find<QLabel>(QStringLiteral("statQuantity_") + keys[i])->text(),
                     quantities[i]);
        }
    }

    // Scrolling near the end asks for the next page once; a short page ends it.
    // The busy row follows the last card, seen only at the end of the list
    // while the next page loads; it was a strip fixed under the list.
    void scrollingNearTheEndLoadsTheNextPage() {
        // The first page holds 50 of 120 rows. The second page of 20 is delayed 400 ms so the busy
        // row can be inspected while it is pending.
        Fixture f;
        QVERIFY(f.open({page(1, 50), page(51, 20, R"(,"total":120)", 400)}));
        QTRY_COMPARE_WITH_TIMEOUT(f.state(), QStringLiteral("movementsContent"), kHangMs);
        auto* more = f.find<QWidget>(QStringLiteral("movementsMoreRow"));
        QVERIFY(!more->isVisible());
        QScrollBar* bar = f.screen->listView()->verticalScrollBar();
        // Waits until the layout gives a scroll range longer than the load distance; otherwise the
        // offsets below would fall below zero.
        QTRY_VERIFY(bar->maximum() > StockMovementsScreen::kLoadMoreDistance);
        // Stopping 50 px farther from the end than the load distance sends nothing. The next step,
        // exactly at the distance, triggers the load, so the limit counts as near.
        bar->setValue(bar->maximum() - StockMovementsScreen::kLoadMoreDistance - 50);
        QCOMPARE(f.requests(), 1);
        bar->setValue(bar->maximum() - StockMovementsScreen::kLoadMoreDistance);
        QTRY_COMPARE(f.requests(), 2);
        // This scroll would trigger again if a pending load did not block it. The request count is
        // checked again once the page arrives.
        bar->setValue(bar->maximum());  // while the page loads: nothing more
        QVERIFY(more->isVisible());
        const QRect lastCard = f.screen->listView()->visualRect(f.screen->listModel()->index(49));
        // Index 49 is the 50th and last card of the first page. The busy row must start below that
        // card's middle and end inside the viewport, so it sits after the cards and stays in view.
        QVERIFY(more->geometry().top() > lastCard.top() + lastCard.height() / 2);
        QVERIFY(more->geometry().bottom() <= f.screen->listView()->viewport()->height());
        f.window->grab().save(QStringLiteral("/tmp/stock_movements_busy_row.png"));
        // 50 rows plus the 20 of the second page make 70.
        QTRY_COMPARE_WITH_TIMEOUT(f.screen->listModel()->rowCount(), 70, kHangMs);
        QCOMPARE(f.requests(), 2);
        // The offset equals the rows already held, 50, with the same limit of 50.
        QCOMPARE(QString::fromLatin1(f.backend.last().rawQuery),
                 QStringLiteral("limit=50&offset=50"));
        // The second page brought 20 rows, fewer than the limit of 50. So scrolling to the end
        // again sends no third request, even though the total says 120. processEvents lets any
        // scroll handling run before the count is read.
        QVERIFY(!more->isVisible());
        bar->setValue(0);
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        QCOMPARE(f.requests(), 2);
    }

    // A refresh that fails keeps the movements shown and says, above them,
    // from when they are; "Tentar novamente" loads again, and a good answer
    // takes the notice away.
    void failedRefreshSaysHowOldTheRowsAre() {
        Fixture f;
        // The clock is fixed at 14:32, so the rows loaded now are stamped with that time.
        clock_source::setNowForTesting(DateTime::local(2025, 3, 14, 14, 32));
        QVERIFY(f.open({page(1, 3, R"(,"total":3)")}));
        QTRY_COMPARE_WITH_TIMEOUT(f.screen->listModel()->rowCount(), 3, kHangMs);
        auto* notice = f.find<KeptRowsNotice>(QStringLiteral("movementsKept"));
        QVERIFY(notice && !notice->isVisible());
        // Records where the list starts before any notice, to check later that the notice gives
        // its room back.
        const QRect rowsAt = ui_test::inWindow(f.screen->listView());

        // The clock moves on to 15:10. The notice must still name 14:32, the time the rows
        // arrived, not the time of the failure.
        clock_source::setNowForTesting(DateTime::local(2025, 3, 14, 15, 10));
        f.backend.replace("GET", QStringLiteral("stock_movements.php"), FakeReply::json(500, "{}"));
        // The refresh is driven through the provider and awaited, so every check below sees the
        // finished failure.
        awaitTask(ProviderRegistry::instance().get<StockMovementsProvider>()->loadMovements(true));
        // A failed refresh leaves the tab in the content state, not the error state, and keeps all
        // three rows.
        QCOMPARE(f.state(), QStringLiteral("movementsContent"));
        QCOMPARE(f.screen->listModel()->rowCount(), 3);
        QVERIFY(notice->isVisible());
        // It takes its own room above the movements: the first one shows
        // whole below it, its product name included.
        QVERIFY(!ui_test::inWindow(notice).intersects(ui_test::inWindow(f.screen->listView())));
        QVERIFY(ui_test::inWindow(f.screen->listView()).top() >=
                ui_test::inWindow(notice).bottom());
        QCOMPARE(f.find<QLabel>(QStringLiteral("movementsKeptText"))->text(),
                 QStringLiteral("Não foi possível atualizar — mostrando os dados de 14:32."));
        // At each size, including the 900x600 one, the retry button must fit inside the notice,
        // the notice must not cover the list, and no label may be cut. A picture is taken for each
        // width.
        for (const QSize size : {QSize(1366, 768), QSize(1920, 1080), QSize(900, 600)}) {
            f.window->resize(size);
            QTRY_COMPARE(f.window->size(), size);
            QVERIFY(notice->retryButton()->isVisible());
            QVERIFY(notice->retryButton()->geometry().right() < notice->width());
            QVERIFY(!ui_test::inWindow(notice).intersects(ui_test::inWindow(f.screen->listView())));
            QCOMPARE(ui_test::cutLabels(notice), QStringList());
            ui_test::snapshot(f.window.get(),
                              QStringLiteral("movements_kept_rows_%1").arg(size.width()));
        }

        f.backend.replace("GET", QStringLiteral("stock_movements.php"),
                          page(1, 2, R"(,"total":2)"));
        // Taking the count just before the click proves that the retry sends exactly one new
        // request.
        const int asked = f.requests();
        QTest::mouseClick(notice->retryButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.requests(), asked + 1, kHangMs);
        QTRY_COMPARE_WITH_TIMEOUT(f.screen->listModel()->rowCount(), 2, kHangMs);
        QVERIFY(!notice->isVisible());
        // Gone, it gives the room back.
        QCOMPARE(ui_test::inWindow(f.screen->listView()).top(), rowsAt.top());
        // Puts the real clock back so later tests are not affected.
        clock_source::setNowForTesting(std::nullopt);
    }

    void cardsLookRight() {
        Fixture f;
        // Only the first card has a product name, SKU, reason and user. Replacing the quoted "in"
        // changes only movement_type, since no key is spelled that way, which gives an exit card
        // and an adjustment card.
        const QByteArray items =
            movementJson(
                1,
                R"(,"product_name":"Arroz Tipo 1","product_sku":"A-1","reason":"Estoque inicial","user_name":"Ana")") +
            "," + movementJson(2).replace(R"("in")", R"("out")") + "," +
            movementJson(3).replace(R"("in")", R"("adjustment")");
        // The stats carry in and out but not adjustment.
        QVERIFY(f.open({FakeReply::json(
            200,
            R"({"success":true,"data":{"movements":[)" + items +
                R"(],"total":3,"stats":{"in":{"count":1,"quantity":5},"out":{"count":1,"quantity":5}}}})")}));
        QTRY_COMPARE_WITH_TIMEOUT(f.state(), QStringLiteral("movementsContent"), kHangMs);
        const QModelIndex first = f.screen->listModel()->index(0);
        const QModelIndex second = f.screen->listModel()->index(1);
        const QRect withReason = f.screen->listView()->visualRect(first);
        const QRect without = f.screen->listView()->visualRect(second);
        QVERIFY(withReason.height() > without.height());  // the reason box takes room
        // QUORVEL_SHOTS=<folder> keeps pictures of the tab at both window sizes.
        if (const QString shots = qEnvironmentVariable("QUORVEL_SHOTS"); !shots.isEmpty()) {
            // After the resize, the test waits for the screen itself to reach 900 px wide before
            // the second picture, so the picture shows the new layout.
            f.window->grab().save(shots + QStringLiteral("/stock_movements_1280.png"));
            f.window->resize(900, 600);
            QTRY_COMPARE(f.screen->width(), 900);
            f.window->grab().save(shots + QStringLiteral("/stock_movements_900.png"));
        }
    }
};

QTEST_MAIN(TestStockMovementsScreen)
#include "tst_stock_movements_screen.moc"
