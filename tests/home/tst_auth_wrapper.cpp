#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <cstddef>
#include <memory>

#include "hang_wait.h"
#include "providers/products_provider.h"
#include "screen_fixture.h"
#include "screens/auth/login_screen.h"
#include "screens/home/auth_wrapper.h"
#include "screens/home/home_screen.h"
#include "screens/route_pages.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/loading_button.h"
#include "widgets/common/modal_route.h"
#include "widgets/common/overlay_host.h"
#include "widgets/common/windows_custom_header.h"

using namespace screen_test;

namespace {

using Screen = AuthWrapper::Screen;

FakeReply validated() {
    return FakeReply::json(
        200, "{\"success\":true,\"data\":{\"user\":" + SessionFixture::userJson() + "}}");
}

// The start screen, with every screen it shows recorded in order.
struct Start {
    AuthWrapper* wrapper = nullptr;
    QPointer<QWidget> firstScreen;
    std::shared_ptr<QList<Screen>> shown = std::make_shared<QList<Screen>>();
};

Start start(ScreenFixture& f) {
    Start s;
    s.wrapper = new AuthWrapper;
    s.firstScreen = s.wrapper->currentScreen();
    s.shown->append(s.wrapper->shownScreen());
    AuthWrapper* wrapper = s.wrapper;
    QObject::connect(f.auth(), &AuthProvider::changed, wrapper, [shown = s.shown, wrapper] {
        if (shown->last() != wrapper->shownScreen()) shown->append(wrapper->shownScreen());
    });
    f.show(s.wrapper);
    return s;
}

// Each call of the C library's whole-heap trim, which the program's own
// libraries reach through this definition instead of the C library's. The
// trim holds the heap's only lock while it walks the heap and gives each free
// stretch back: seconds after a large session on a loaded machine, during
// which the window waits at its next allocation.
std::atomic<int> heapTrims{0};

int stockChecks() {
    return provider<StockNotificationProvider>()->initCount();
}

}  // namespace

extern "C" int malloc_trim(std::size_t) {
    ++heapTrims;
    return 0;
}

class TestAuthWrapper : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setUpLook(); }

    void restoreAtStart_data() {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<FakeReply>("validation");
        QTest::addColumn<Screen>("end");
        QTest::newRow("no stored session") << false << validated() << Screen::Login;
        QTest::newRow("stored session accepted") << true << validated() << Screen::Home;
        QTest::newRow("stored session refused")
            << true << FakeReply::json(401, "{\"success\":false}") << Screen::Login;
        QTest::newRow("backend unreachable keeps the stored user")
            << true << FakeReply::closeConnection() << Screen::Home;
    }
    void restoreAtStart() {
        QFETCH(bool, stored);
        QFETCH(FakeReply, validation);
        QFETCH(Screen, end);
        ScreenFixture f;
        f.session.backend.on("POST", QStringLiteral("auth/validate"), validation);
        if (stored) f.session.storeSession(SessionFixture::tokenExpiringIn(30 * 86400));
        Start s = start(f);
        QTRY_VERIFY(!s.wrapper->isRestoring() && s.wrapper->shownScreen() != Screen::Loading);
        QCOMPARE(*s.shown, (QList<Screen>{Screen::Login, Screen::Loading, end}));
        QTRY_VERIFY(!s.firstScreen);  // the first login page is gone; a new one shows
        if (end == Screen::Home) {
            auto* home = qobject_cast<HomeScreen*>(s.wrapper->currentScreen());
            QVERIFY(home);
            QCOMPARE(home->initialIndex(), 0);
            QTRY_COMPARE(stockChecks(), 1);
        }
        QCoreApplication::processEvents();
        QCOMPARE(stockChecks(), end == Screen::Home ? 1 : 0);
        QCOMPARE(f.navigator()->depth(), 1);
    }

    // The stock checks wait for the frame that shows the main window: a
    // posted call ran in the pass that built it.
    void stockChecksStartAfterTheFrame() {
        ScreenFixture f;
        const int before = stockChecks();
        startStockChecksAfterSignIn();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(stockChecks(), before);
        QTRY_COMPARE(stockChecks(), before + 1);
    }

    // A sign-in on the start screen's login page keeps that page until it
    // ends; the login page (or the company choice it opens) then opens
    // "/home" in place of the start screen, and the stock checks start once
    // for that sign-in all the same.
    void signInFromTheStartScreen_data() {
        QTest::addColumn<QList<FakeReply>>("replies");
        QTest::newRow("signed in") << QList<FakeReply>{signedIn()};
        QTest::newRow("after a company choice") << QList<FakeReply>{
            FakeReply::json(200,
                            "{\"success\":true,\"data\":{\"requires_company_selection\":"
                            "true,\"companies\":[{\"id\":4,\"name\":\"Loja A\"},"
                            "{\"id\":9,\"name\":\"Loja B\"}]}}"),
            signedIn("admin")};
    }
    void signInFromTheStartScreen() {
        QFETCH(QList<FakeReply>, replies);
        ScreenFixture f;
        f.session.backend.on("POST", QStringLiteral("simple_auth.php"), replies);
        f.navigator()->registerRoute(QStringLiteral("/home"), &buildHomeRoute);  // the real one
        Start s = start(f);
        QTRY_VERIFY(!s.wrapper->isRestoring());
        auto* login = qobject_cast<LoginScreen*>(s.wrapper->currentScreen());
        QVERIFY(login);
        QTest::keyClicks(
            login->findChild<CustomTextField*>(QStringLiteral("emailField"))->lineEdit(),
            QStringLiteral("dona@loja.com"));
        QTest::keyClicks(
            login->findChild<CustomTextField*>(QStringLiteral("passwordField"))->lineEdit(),
            QStringLiteral("segredo1"));
        QTest::mouseClick(login->findChild<LoadingButton*>(QStringLiteral("loginButton")),
                          Qt::LeftButton);
        QVERIFY(f.auth()->isLoading());
        QCoreApplication::processEvents();
        QCOMPARE(s.wrapper->currentScreen(), login);  // busy, still shown
        if (replies.size() > 1) {
            QTRY_COMPARE(f.currentPageName(), QStringLiteral("companySelectionScreen"));
            QCoreApplication::processEvents();
            QCOMPARE(stockChecks(), 0);  // nobody is signed in yet
            const QList<QWidget*> cards =
                f.navigator()->currentPage()->findChildren<QWidget*>(QStringLiteral("companyCard"));
            QCOMPARE(cards.size(), 2);
            QTest::mouseClick(cards.first(), Qt::LeftButton);
        }
        QTRY_VERIFY(qobject_cast<HomeScreen*>(f.navigator()->currentPage()));
        QCOMPARE(f.navigator()->depth(), 1);
        QCOMPARE(*s.shown, (QList<Screen>{Screen::Login, Screen::Loading, Screen::Login}));
        QVERIFY(f.auth()->user());
        QTRY_COMPARE(stockChecks(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(stockChecks(), 1);
    }

    // Sign-out from the main window shown by the start screen opens "/login" in its place.
    void signOutReplacesTheStartScreen() {
        ScreenFixture f;
        f.session.backend.on("POST", QStringLiteral("auth/validate"), validated());
        f.session.storeSession(SessionFixture::tokenExpiringIn(30 * 86400));
        Start s = start(f);
        QTRY_COMPARE(s.wrapper->shownScreen(), Screen::Home);
        auto* home = qobject_cast<HomeScreen*>(s.wrapper->currentScreen());
        QTRY_COMPARE(stockChecks(), 1);
        const QStringList tabs{"Vendas", "Estoque", "Clientes", "Financeiro", "Configurações"};
        QCOMPARE(home->header()->tabs().size(), tabs.size());
        home->_onTabSelected(4);
        QTest::mouseClick(
            home->currentPage()->findChild<QWidget*>(QStringLiteral("settingsNavLogout")),
            Qt::LeftButton);
        ModalRoute* sheet = f.window->overlayHost()->topRoute();
        QTest::mouseClick(
            sheet->findChild<QPushButton*>(QStringLiteral("confirmationConfirmButton")),
            Qt::LeftButton);
        QTRY_COMPARE(f.currentPageName(), QStringLiteral("loginScreen"));
        QCOMPARE(f.navigator()->depth(), 1);
        QVERIFY(!f.auth()->user());
        QCoreApplication::processEvents();
        QCOMPARE(stockChecks(), 1);
    }

    // The catalogue a session loaded goes with it: the login page after
    // signing out holds no product or filter of the company left.
    void signOutForgetsTheCatalogue() {
        ScreenFixture f;
        f.session.backend.on("POST", QStringLiteral("auth/validate"), validated());
        f.session.backend.on("GET", QStringLiteral("products.php"),
                             FakeReply::json(200, R"({"success":true,"data":[
                {"id":1,"name":"Arroz","sale_price":10,"stock_quantity":0,"min_stock":1},
                {"id":2,"name":"Feijão","sale_price":10,"stock_quantity":9,"min_stock":1}]})"));
        f.session.storeSession(SessionFixture::tokenExpiringIn(30 * 86400));
        Start s = start(f);
        QTRY_COMPARE(s.wrapper->shownScreen(), Screen::Home);
        auto* home = qobject_cast<HomeScreen*>(s.wrapper->currentScreen());
        ProductsProvider* products = provider<ProductsProvider>();
        awaitTask(products->loadAllProducts());
        // The stock page's own first load may start after this one: the
        // newest is the one applied.
        QTRY_COMPARE(products->products().size(), 2);
        products->toggleLowStockFilter();
        home->_onTabSelected(4);
        QTest::mouseClick(
            home->currentPage()->findChild<QWidget*>(QStringLiteral("settingsNavLogout")),
            Qt::LeftButton);
        ModalRoute* sheet = f.window->overlayHost()->topRoute();
        QTest::mouseClick(
            sheet->findChild<QPushButton*>(QStringLiteral("confirmationConfirmButton")),
            Qt::LeftButton);
        QTRY_COMPARE(f.currentPageName(), QStringLiteral("loginScreen"));
        QVERIFY(products->products().isEmpty());
        QVERIFY(!products->showLowStockOnly());
        QVERIFY(products->hasMore());
        QCOMPARE(products->currentOffset(), 0);
    }

    // What the session held goes back to the system without a trim of the
    // whole heap: the login page is shown by then, and would freeze.
    void signOutTrimsNoWholeHeap() {
        ScreenFixture f;
        f.session.backend.on("POST", QStringLiteral("auth/validate"), validated());
        f.session.storeSession(SessionFixture::tokenExpiringIn(30 * 86400));
        Start s = start(f);
        QTRY_COMPARE(s.wrapper->shownScreen(), Screen::Home);
        QPointer<HomeScreen> home = qobject_cast<HomeScreen*>(s.wrapper->currentScreen());
        home->_onTabSelected(4);
        QTest::mouseClick(
            home->currentPage()->findChild<QWidget*>(QStringLiteral("settingsNavLogout")),
            Qt::LeftButton);
        ModalRoute* sheet = f.window->overlayHost()->topRoute();
        heapTrims = 0;
        QTest::mouseClick(
            sheet->findChild<QPushButton*>(QStringLiteral("confirmationConfirmButton")),
            Qt::LeftButton);
        QTRY_COMPARE(f.currentPageName(), QStringLiteral("loginScreen"));
        QTRY_VERIFY(home.isNull());
        // What the main window's going started: the turns it left for later
        // (each may leave one more) and the work they gave the pool.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QThreadPool::globalInstance()->waitForDone();
        }
        QCOMPARE(heapTrims.load(), 0);
    }

    void loadingScreen() {
        ScreenFixture f;
        auto* loading = new StartLoadingScreen;
        f.show(loading);
        f.window->resize(900, 600);
        QCoreApplication::processEvents();
        QCOMPARE(loading->findChild<QLabel*>(QStringLiteral("startLoadingText"))->text(),
                 QStringLiteral("Carregando..."));
        // The window is frameless: even while it loads it can be closed, with
        // the strip every other page shows.
        auto* strip = loading->findChild<QWidget*>(QStringLiteral("titleStrip"));
        QVERIFY(strip && strip->isVisible());
        QCOMPARE(strip->geometry().topLeft(), QPoint(0, 0));
        QCOMPARE(strip->height(), 48);
        auto* close = strip->findChild<QWidget*>(QStringLiteral("closeButton"));
        QVERIFY(close);
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(!f.window->isVisible());
        const QString dir = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
        if (!dir.isEmpty()) f.window->grab().save(dir + QStringLiteral("/start_loading.png"));
    }
};

QTEST_MAIN(TestAuthWrapper)
#include "tst_auth_wrapper.moc"
