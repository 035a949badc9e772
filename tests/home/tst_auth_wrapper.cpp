#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <thread>

#include <unistd.h>  // access, gettid

#include "hang_wait.h"
#include "providers/products_provider.h"
#include "screen_fixture.h"
#include "screens/auth/login_screen.h"
#include "screens/home/auth_wrapper.h"
#include "screens/home/home_screen.h"
#include "screens/route_pages.h"
#include "services/reply_worker.h"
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
// libraries reach through this definition instead of the C library's: how
// many, how many on the window's thread (it holds the heap's only lock while
// it walks the heap, and the window would wait at its next allocation), and
// how many while a watched worker was still alive (its cached freed blocks
// would keep their pages).
std::atomic<int> heapTrims{0};
std::atomic<int> windowTrims{0};
std::atomic<int> trimsBeforeWorkerEnded{0};
std::atomic<pid_t> watchedWorker{0};

int stockChecks() {
    return provider<StockNotificationProvider>()->initCount();
}

// The seller's way out: "Configurações", "Sair", and the confirmation.
void signOutFromSettings(HomeScreen* home, OverlayHost* overlays) {
    home->_onTabSelected(4);
    QTest::mouseClick(home->currentPage()->findChild<QWidget*>(QStringLiteral("settingsNavLogout")),
                      Qt::LeftButton);
    ModalRoute* sheet = overlays->topRoute();
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("confirmationConfirmButton")),
                      Qt::LeftButton);
}

}  // namespace

extern "C" int malloc_trim(std::size_t) {
    ++heapTrims;
    if (QCoreApplication::instance() && QThread::currentThread() == qApp->thread()) ++windowTrims;
    if (const pid_t worker = watchedWorker.load()) {
        char task[64];
        std::snprintf(task, sizeof task, "/proc/self/task/%d", int(worker));
        // A worker the pool has let go is still leaving for a moment (the C
        // library hands its cache back last), longer on a busy machine; one
        // the pool still keeps idle stays for the pool's 30 s expiry. Looked
        // at until it is gone or a third of that has passed.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (access(task, F_OK) == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (access(task, F_OK) == 0) ++trimsBeforeWorkerEnded;
    }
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
        signOutFromSettings(home, f.window->overlayHost());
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
        signOutFromSettings(home, f.window->overlayHost());
        QTRY_COMPARE(f.currentPageName(), QStringLiteral("loginScreen"));
        QVERIFY(products->products().isEmpty());
        QVERIFY(!products->showLowStockOnly());
        QVERIFY(products->hasMore());
        QCOMPARE(products->currentOffset(), 0);
    }

    // However a session ends, what it held goes back to the system once,
    // off the window's thread, after the idle workers have ended: each kept
    // freed blocks of its own that would keep their pages. A till's sign-out
    // holds no release (its lists never grow long enough to be freed on a
    // worker), and ended no worker.
    void sessionEndReturnsMemoryOnceItsWorkersEnded_data() {
        QTest::addColumn<bool>("fromSettings");
        QTest::addColumn<bool>("releasesCatalogue");
        QTest::newRow("a till's sign-out, nothing held") << true << false;
        QTest::newRow("a sign-out that frees the catalogue") << true << true;
        QTest::newRow("the session ended elsewhere") << false << false;
    }
    void sessionEndReturnsMemoryOnceItsWorkersEnded() {
        QFETCH(bool, fromSettings);
        QFETCH(bool, releasesCatalogue);
        if (!QFile::exists(QStringLiteral("/proc/self/task")))
            QSKIP("no /proc/self/task to see the threads in");
        // A preloaded LeakSanitizer runs its own hooks as a thread exits,
        // after Qt has told the pool the worker ended: the thread's entry
        // stays in /proc a moment longer than this judge allows. The order
        // is judged in the plain run.
        if (qEnvironmentVariable("LD_PRELOAD").contains(QStringLiteral("lsan")))
            QSKIP("a worker's end is seen late with LeakSanitizer preloaded");
        ScreenFixture f;
        f.session.backend.on("POST", QStringLiteral("auth/validate"), validated());
        f.session.storeSession(SessionFixture::tokenExpiringIn(30 * 86400));
        Start s = start(f);
        QTRY_COMPARE(s.wrapper->shownScreen(), Screen::Home);
        QPointer<HomeScreen> home = qobject_cast<HomeScreen*>(s.wrapper->currentScreen());
        // The start's own returns, and an earlier test's session end, are over.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QThreadPool::globalInstance()->waitForDone();
        }
        ReplyWorker::waitForEndingWorkers();
        // A worker that decoded a page of the session.
        std::atomic<pid_t> worker{0};
        QThreadPool::globalInstance()->start([&worker] { worker = gettid(); });
        QTRY_VERIFY(worker != 0);
        auto catalogue = std::make_shared<QList<int>>(QList<int>(1000, 7));
        const std::weak_ptr<QList<int>> held = catalogue;
        connect(f.auth(), &AuthProvider::changed, s.wrapper, [&] {
            if (releasesCatalogue && !f.auth()->user() && catalogue)
                ReplyWorker::releaseLater(std::move(catalogue));
        });
        heapTrims = 0;
        windowTrims = 0;
        trimsBeforeWorkerEnded = 0;
        watchedWorker = worker.load();
        if (fromSettings) {
            signOutFromSettings(home, f.window->overlayHost());
            QTRY_COMPARE(f.currentPageName(), QStringLiteral("loginScreen"));
        } else {
            awaitTask(f.auth()->logout());
            QTRY_COMPARE(s.wrapper->shownScreen(), Screen::Login);
        }
        QTRY_VERIFY(home.isNull());
        // The pool alone would end the worker only after 30 s.
        QTRY_VERIFY_WITH_TIMEOUT(heapTrims.load() > 0, 20000);
        ReplyWorker::waitForEndingWorkers();
        QThreadPool::globalInstance()->waitForDone();
        watchedWorker = 0;
        if (releasesCatalogue) QVERIFY(held.expired());
        QCOMPARE(heapTrims.load(), 1);
        QCOMPARE(windowTrims.load(), 0);
        QCOMPARE(trimsBeforeWorkerEnded.load(), 0);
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
