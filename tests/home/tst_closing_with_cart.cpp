// Closing the window (Alt+F4, the title bar's close) threw an open cart away
// at once, and the next start opened an empty till. It now asks as signing
// out does, naming what is lost and opening on "Cancelar"; an empty cart
// closes at once, and a form with typed work asks its own question first.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "hang_wait.h"
#include "providers/sales_provider.h"
#include "screen_fixture.h"
#include "screens/common/page_key.h"
#include "screens/customers/customer_sidebar.h"
#include "screens/home/home_screen.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/modal_route.h"
#include "widgets/common/overlay_host.h"
#include "widgets/common/windows_custom_header.h"

using namespace screen_test;

namespace {

SaleItem line(qint64 id, const QString& name) {
    return SaleItem{.productId = id, .productName = name, .unitPrice = 4.5, .quantity = 2};
}

QPushButton* visibleButton(QWidget* root, const QString& text) {
    for (QPushButton* button : root->findChildren<QPushButton*>())
        if (button->text() == text && button->isVisible()) return button;
    return nullptr;
}

// How the user closes the window.
void closeWindow(ScreenFixture& f, HomeScreen* home, bool titleBar) {
    if (!titleBar) {
        f.window->windowHandle()->close();  // as Alt+F4 or the window manager's close
        return;
    }
    for (QWidget* button : home->header()->findChildren<QWidget*>(QStringLiteral("closeButton")))
        if (button->isVisible()) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    QFAIL("no close button in the title bar");
}

struct TillFixture : ScreenFixture {
    HomeScreen* home = nullptr;

    bool open(const QSize& size = QSize(1366, 768)) {
        auth()->setCurrentUser(userOfType(QStringLiteral("owner")));
        home = new HomeScreen(0);  // the program's own sections, the till first
        show(home);
        window->resize(size);
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }
    SalesProvider* cart() const { return provider<SalesProvider>(); }

    ~TillFixture() { productsScreenKey().attach(nullptr, nullptr); }
};

}  // namespace

class TestClosingWithCart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        setUpLook();
        Motion::setAnimationsEnabled(false);
    }

    void closingAsksAboutTheCart_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("titleBar");
        QTest::addColumn<QString>("loss");
        QTest::newRow("empty cart, Alt+F4") << 0 << false << QString();
        QTest::newRow("empty cart, title bar") << 0 << true << QString();
        QTest::newRow("one item, Alt+F4")
            << 1 << false << QStringLiteral("Há 1 item no carrinho; ele será descartado.");
        QTest::newRow("three items, Alt+F4")
            << 3 << false << QStringLiteral("Há 3 itens no carrinho; eles serão descartados.");
        QTest::newRow("two items, title bar")
            << 2 << true << QStringLiteral("Há 2 itens no carrinho; eles serão descartados.");
    }
    void closingAsksAboutTheCart() {
        QFETCH(int, lines);
        QFETCH(bool, titleBar);
        QFETCH(QString, loss);
        TillFixture f;
        QVERIFY(f.open());
        for (int i = 1; i <= lines; ++i)
            f.cart()->addItem(line(i, QStringLiteral("Item %1").arg(i)));

        closeWindow(f, f.home, titleBar);
        if (lines == 0) {
            QTRY_VERIFY(!f.window->isVisible());
            QVERIFY(!visibleButton(f.window.get(), QStringLiteral("Sair")));
            return;
        }
        // The sign-out sheet's question, naming the loss, on "Cancelar".
        QLabel* said = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (said = f.window->findChild<QLabel*>(QStringLiteral("confirmationLoss"))), kHangMs);
        QCOMPARE(said->text(), loss);
        QCOMPARE(f.window->findChild<QLabel*>(QStringLiteral("confirmationTitle"))->text(),
                 QStringLiteral("Confirmar saída"));
        auto* cancel =
            f.window->findChild<QPushButton*>(QStringLiteral("confirmationCancelButton"));
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("Cancelar"));
        QCOMPARE(QApplication::focusWidget(), cancel);
        for (const QSize size : {QSize(900, 600), QSize(1366, 768), QSize(1920, 1080)}) {
            f.window->resize(size);
            QCoreApplication::processEvents();
            snapshot(f.window.get(), QStringLiteral("close_with_cart_%1x%2_%3")
                                         .arg(size.width())
                                         .arg(size.height())
                                         .arg(lines));
        }
        // A stray Enter keeps the window and the cart.
        QTest::keyClick(f.window->windowHandle(), Qt::Key_Return);
        QTRY_VERIFY(!f.window->findChild<QLabel*>(QStringLiteral("confirmationLoss")));
        QCoreApplication::processEvents();  // an answer to close would come now
        QVERIFY(f.window->isVisible());
        QCOMPARE(f.cart()->saleItems().size(), lines);

        // Asked again, "Sair" closes. (A click on the title bar right after
        // the sheet went would count as the second half of a double click.)
        QTRY_VERIFY(!f.window->overlayHost()->swallowsWindowClicks());
        closeWindow(f, f.home, titleBar);
        QPushButton* leave = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((leave = visibleButton(f.window.get(), QStringLiteral("Sair"))),
                                 kHangMs);
        QTest::mouseClick(leave, Qt::LeftButton);
        QTRY_VERIFY(!f.window->isVisible());
    }

    // A form with typed work and an open cart: the form's question first,
    // then the cart's; staying at either keeps the window.
    void theFormAsksBeforeTheCart() {
        TillFixture f;
        QVERIFY(f.open());
        f.cart()->addItem(line(1, QStringLiteral("Café")));
        openCustomerSidebar(f.home, std::nullopt, {}, {});
        QTRY_VERIFY(f.window->findChild<CustomerSidebar*>());
        ui_test::type(f.window.get(), QStringLiteral("customerNameField"), QStringLiteral("Ana"));

        f.window->windowHandle()->close();
        QPushButton* discard = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (discard = visibleButton(f.window.get(), QStringLiteral("Descartar"))), kHangMs);
        QVERIFY(!f.window->findChild<QLabel*>(QStringLiteral("confirmationLoss")));
        QTest::mouseClick(discard, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(f.window->findChild<QLabel*>(QStringLiteral("confirmationLoss")),
                                 kHangMs);
        auto* cancel =
            f.window->findChild<QPushButton*>(QStringLiteral("confirmationCancelButton"));
        QVERIFY(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_VERIFY(!f.window->findChild<QLabel*>(QStringLiteral("confirmationLoss")));
        QCoreApplication::processEvents();
        QVERIFY(f.window->isVisible());
        QCOMPARE(f.cart()->saleItems().size(), 1);
    }
};

QTEST_MAIN(TestClosingWithCart)
#include "tst_closing_with_cart.moc"
