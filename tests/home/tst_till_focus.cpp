// The point of sale is ready for a barcode reader whenever it becomes the
// page shown: after signing in, after a start with a stored sign-in, after
// its tab is chosen and after credit mode starts from "Clientes", a reader's
// 13 digits and Enter, typed into the window, put the product in the cart.
// And credit mode for another customer asks that customer's over-limit
// question instead of refusing the cart later.
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "hang_wait.h"
#include "models/sale_item.h"
#include "providers/customer_list_model.h"
#include "screen_fixture.h"
#include "screens/auth/login_screen.h"
#include "screens/customers/customers_screen.h"
#include "screens/home/auth_wrapper.h"
#include "screens/home/home_screen.h"
#include "screens/route_pages.h"
#include "services/api_service.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/loading_button.h"
#include "widgets/common/windows_custom_header.h"

using namespace screen_test;

namespace {

// The barcode that scan() types, digit by digit. The products fallback compares the last query
// value against it, and productReply(true) carries the same digits, so the product found matches
// the code typed.
const QString kCode = QStringLiteral("7891000316003");

// With scanned true, answers with one product, id 3 and price 30, which is the item
// scannedIntoTheCart waits for. With false, answers with an empty list, so lookups for anything
// else add nothing to the cart.
QByteArray productReply(bool scanned) {
    return scanned ? QByteArray(R"({"success":true,"data":[{"id":3,"name":"Feijão",)"
                                R"("sale_price":30,"stock_quantity":50,"min_stock":1,)"
                                R"("barcode":"7891000316003"}]})")
                   : QByteArray(R"({"success":true,"data":[]})");
}

// Two active customers, ids 4 and 5, each with a credit limit of 500 and no pending debt, on a
// single page. Once loaded, loadedCount() is 2, and customerAt(0) and customerAt(1) are these two
// in order.
QByteArray customersReply() {
    QJsonArray list;
    const QList<QPair<int, QString>> people{{4, QStringLiteral("Ana")}, {5, QStringLiteral("Bia")}};
    for (const auto& [id, name] : people)
        list.append(QJsonObject{{"id", id},
                                {"company_id", 3},
                                {"name", name},
                                {"document", "52998224725"},
                                {"document_type", "cpf"},
                                {"credit_limit", 500},
                                {"pending_debt", 0},
                                {"is_active", 1}});
    return QJsonDocument(QJsonObject{{"success", true},
                                     {"customers", list},
                                     {"pagination", QJsonObject{{"current_page", 1},
                                                                {"per_page", 20},
                                                                {"total_pages", 1}}}})
        .toJson(QJsonDocument::Compact);
}

class TillFixture : public ScreenFixture {
public:
    // `available`: the credit each customer's check answers with.
    explicit TillFixture(double available = 500) {
        navigator()->registerRoute(QStringLiteral("/home"), &buildHomeRoute);  // the real one
        window->resize(1366, 768);
        // Answers every request that has no specific on() rule. Paths are checked in order by
        // suffix, and an unmatched path gets an empty success list. available is captured by
        // value, so each fixture keeps its own figure.
        session.backend.setFallback([available](const RecordedRequest& r) {
            if (r.path.endsWith(QLatin1String("/products.php"))) {
                // Only the last query pair is compared, so the code must be the final parameter.
                // An empty query means no match, and the reply is an empty product list.
                const bool scanned = !r.query().isEmpty() && r.query().last().second == kCode;
                return FakeReply::json(200, productReply(scanned));
            }
            if (r.path.endsWith(QLatin1String("/customers.php")))
                return FakeReply::json(200, customersReply());
            // Credit is derived from available. With the default 500, used is 0 and available is
            // 500. With TillFixture(50), used is 450 and available is 50.
            if (r.path.endsWith(QLatin1String("/customer_credit")))
                return FakeReply::json(
                    200, QStringLiteral(R"({"success":true,"data":{"credit":{"credit_limit":500,)"
                                        R"("used_credit":%1,"available_credit":%2}}})")
                             .arg(500 - available)
                             .arg(available)
                             .toUtf8());
            return FakeReply::json(200, R"({"success":true,"data":[]})");
        });
    }

    // Sets the user and token directly, skipping the login screen. It must run before show() so
    // the home route starts signed in.
    void signInAs(const char* type) {
        auth()->setCurrentUser(userOfType(QString::fromLatin1(type)));
        ApiService::setAuthToken(QStringLiteral("tok-1"));
    }
    // Null while the current page is not a HomeScreen, such as during login. The
    // QTRY_VERIFY(f.home()) waits poll on this.
    HomeScreen* home() const { return qobject_cast<HomeScreen*>(navigator()->currentPage()); }
    // scan() sends keys to the window, which passes them to its focus widget. Each test therefore
    // checks that activation succeeded before it waits for focus or scans.
    bool activate() const {
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }
    // Clicks every header tab whose accessible name equals label. If no tab matches, nothing is
    // clicked, and the test fails only at its next wait.
    void clickTab(const QString& label) const {
        for (QWidget* tab :
             home()->header()->findChildren<QWidget*>(QStringLiteral("navigationTab")))
            if (tab->accessibleName() == label) QTest::mouseClick(tab, Qt::LeftButton);
    }
    // A barcode reader: 13 digits and Enter, typed into the window, which
    // hands each key to whatever holds the focus.
    void scan() const {
        // Keys go to the window handle rather than to a chosen widget, so they end up wherever the
        // focus really sits, which is the behaviour under test. toLatin1 is enough because the
        // code is all digits.
        for (const QChar c : kCode) QTest::keyClick(window->windowHandle(), c.toLatin1());
        QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    }
    QWidget* focusedInWindow() const { return window->focusWidget(); }
    SalesProvider* cart() const { return provider<SalesProvider>(); }
};

// The product the reader scanned is in the cart, and only that.
bool scannedIntoTheCart(SalesProvider* cart) {
    // Polls through hang_wait::until and returns its verdict. Exactly one item with product id 3
    // means the scan added that product once and nothing else.
    return hang_wait::until([cart] {
        return cart->saleItems().size() == 1 && cart->saleItems().first().productId == 3;
    });
}

}  // namespace

class TestTillFocus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setUpLook(); }

    // The whole sign-in runs through the UI. The POST is answered by signedIn(), both fields are
    // typed, and the button is clicked.
    void scanAfterSigningIn() {
        TillFixture f;
        f.session.backend.on("POST", QStringLiteral("simple_auth.php"), signedIn());
        auto* wrapper = new AuthWrapper;
        f.show(wrapper);
        QVERIFY(f.activate());
        // The restore attempt must end first. With no stored session, the wrapper then settles on
        // the login screen.
        QTRY_VERIFY(!wrapper->isRestoring());
        auto* login = qobject_cast<LoginScreen*>(wrapper->currentScreen());
        QVERIFY(login);
        QTest::keyClicks(
            login->findChild<CustomTextField*>(QStringLiteral("emailField"))->lineEdit(),
            QStringLiteral("dona@loja.com"));
        QTest::keyClicks(
            login->findChild<CustomTextField*>(QStringLiteral("passwordField"))->lineEdit(),
            QStringLiteral("segredo1"));
        QTest::mouseClick(login->findChild<LoadingButton*>(QStringLiteral("loginButton")),
                          Qt::LeftButton);
        QTRY_VERIFY(f.home());
        // The focus must reach addProductButton before scanning, since that is where the reader's
        // keys are expected to go.
        QTRY_COMPARE(f.focusedInWindow(), f.window->findChild<QWidget*>("addProductButton"));
        f.scan();
        QVERIFY(scannedIntoTheCart(f.cart()));
    }

    // The window opens straight on the till: nothing had the focus before.
    void scanAfterAStoredSignIn() {
        TillFixture f;
        f.session.backend.on("POST", QStringLiteral("auth/validate"),
                             FakeReply::json(200, "{\"success\":true,\"data\":{\"user\":" +
                                                      SessionFixture::userJson() + "}}"));
        // A token that expires in 30 days (30 × 86400 seconds), combined with a validate reply
        // that carries the user, lets the wrapper go straight to the HomeScreen.
        f.session.storeSession(SessionFixture::tokenExpiringIn(30 * 86400));
        auto* wrapper = new AuthWrapper;
        f.show(wrapper);
        QVERIFY(f.activate());
        QTRY_VERIFY(qobject_cast<HomeScreen*>(wrapper->currentScreen()));
        QTRY_COMPARE(f.focusedInWindow(), f.window->findChild<QWidget*>("addProductButton"));
        f.scan();
        QVERIFY(scannedIntoTheCart(f.cart()));
    }

    // Back from another section, where the focus was left in a field.
    void scanAfterTheSalesTab() {
        TillFixture f;
        f.signInAs("owner");
        f.show(buildHomeRoute());
        QVERIFY(f.activate());
        f.clickTab(QStringLiteral("Clientes"));
        QTRY_VERIFY(f.window->findChild<CustomersScreen*>());
        auto* customers = f.window->findChild<CustomersScreen*>();
        QTRY_VERIFY(customers->isVisible());
        // Leaves the focus in the customers search field, if there is one, so returning to
        // "Vendas" must move it away again.
        if (QWidget* search = customers->findChild<QLineEdit*>()) search->setFocus();
        f.clickTab(QStringLiteral("Vendas"));
        QTRY_COMPARE(f.focusedInWindow(), f.window->findChild<QWidget*>("addProductButton"));
        f.scan();
        QVERIFY(scannedIntoTheCart(f.cart()));
    }

    // "Venda Fiada" on a customer's card opens a new main window on the till.
    void scanAfterCreditModeFromClientes() {
        TillFixture f;
        f.signInAs("owner");
        f.show(buildHomeRoute());
        QVERIFY(f.activate());
        f.clickTab(QStringLiteral("Clientes"));
        CustomersScreen* customers = nullptr;
        // Assigning inside QTRY_VERIFY keeps the screen found on the last poll. Waiting for both
        // customers makes customerAt(0) valid.
        QTRY_VERIFY((customers = f.window->findChild<CustomersScreen*>()) &&
                    customers->listModel()->loadedCount() == 2);
        // Kept so the check below can tell that the "fiado" entry produced a different HomeScreen.
        HomeScreen* before = f.home();
        customers->chooseMenuEntry(customers->listModel()->customerAt(0), QStringLiteral("fiado"));
        QTRY_VERIFY(f.home() && f.home() != before);
        QVERIFY(f.cart()->isFiadoMode());
        QTRY_COMPARE(f.focusedInWindow(), f.window->findChild<QWidget*>("addProductButton"));
        f.scan();
        QVERIFY(scannedIntoTheCart(f.cart()));
        // Scanning must leave credit mode on.
        QVERIFY(f.cart()->isFiadoMode());
    }

    // A cart that one customer's "Continuar Venda" let pass the credit, handed
    // to another customer whose credit it also passes: the till asks again,
    // for that customer, and "Continuar Venda" lets the credit sale go.
    void anotherCustomerIsAskedAgain() {
        // Each credit check reports 50 available and 450 used.
        TillFixture f(50);
        f.signInAs("owner");
        // Starts the cart in credit mode for customer 4, with 80 available, before the screen
        // exists.
        f.cart()->setFiadoMode(
            {{QStringLiteral("id"), 4}, {QStringLiteral("name"), QStringLiteral("Ana")}},
            {{QStringLiteral("available"), 80.0}});
        f.show(buildHomeRoute());
        QVERIFY(f.activate());
        // Adding an item only raises the sheet once the screen has set this callback, so the test
        // waits for it.
        QTRY_VERIFY(f.cart()->hasCreditLimitCallback());
        // 90 against 80 available exceeds the credit by 10, which opens the sheet.
        f.cart()->addItem(SaleItem{.productId = 1,
                                   .productName = QStringLiteral("Arroz"),
                                   .unitPrice = 90,
                                   .quantity = 1});
        QTRY_VERIFY(f.window->findChild<QWidget*>(QStringLiteral("creditLimitSheet")));
        QTest::mouseClick(f.window->findChild<QPushButton*>(QStringLiteral("creditContinueButton")),
                          Qt::LeftButton);
        QTRY_VERIFY(f.cart()->isCreditExcessAuthorised());
        // The sheet must be gone first; otherwise the later findChild for the sheet could return
        // this old one.
        QTRY_VERIFY(!f.window->findChild<QWidget*>(QStringLiteral("creditLimitSheet")));

        f.clickTab(QStringLiteral("Clientes"));
        CustomersScreen* customers = nullptr;
        QTRY_VERIFY((customers = f.window->findChild<CustomersScreen*>()) &&
                    customers->listModel()->loadedCount() == 2);
        // Hands the cart to customer 5, whose check reports 50 available. The 90 cart exceeds that
        // by 40, the figure expected in creditExcessRow.
        customers->chooseMenuEntry(customers->listModel()->customerAt(1), QStringLiteral("fiado"));
        QWidget* sheet = nullptr;
        QTRY_VERIFY((sheet = f.window->findChild<QWidget*>(QStringLiteral("creditLimitSheet"))));
        QCOMPARE(f.window->findChild<QLabel*>(QStringLiteral("creditCustomerName"))->text(),
                 QStringLiteral("Bia"));
        QCOMPARE(f.window->findChild<QWidget*>(QStringLiteral("creditExcessRow"))->accessibleName(),
                 QStringLiteral("Excesso: R$ 40.00"));
        // Authorisation given for the first customer does not carry over to the new one.
        QVERIFY(!f.cart()->isCreditExcessAuthorised());
        // Captures the sheet at three window sizes. qWait(0) processes pending events so the
        // layout settles before each snapshot.
        for (const QSize size : {QSize(900, 600), QSize(1366, 768), QSize(1920, 1080)}) {
            f.window->resize(size);
            QTest::qWait(0);
            ui_test::snapshot(f.window.get(),
                              QStringLiteral("credit-asked-again-%1").arg(size.width()));
        }
        QTest::mouseClick(f.window->findChild<QPushButton*>(QStringLiteral("creditContinueButton")),
                          Qt::LeftButton);
        QTRY_VERIFY(f.cart()->isCreditExcessAuthorised());
        QCOMPARE(f.cart()->fiadoCustomer()->value(QStringLiteral("name")).toString(),
                 QStringLiteral("Bia"));
        // 9000 cents is the single item at 90, unchanged by the change of customer.
        QCOMPARE(f.cart()->finalMoney().cents(), 9000);
    }
};

QTEST_MAIN(TestTillFocus)
#include "tst_till_focus.moc"
