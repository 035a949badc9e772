// One sale and one credit sale through the real point-of-sale screen, its
// sheets and the provider page, against the stand-in backend and payment
// provider: what the seller sees and what the backend keeps. And a credit
// sale another window saved, rung up again here: the keyboard on the sheets
// that follow.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "await_task.h"
#include "backend.h"
#include "dev_backend_server.h"
#include "hang_wait.h"
#include "providers/auth_provider.h"
#include "providers/products_provider.h"
#include "providers/provider_registry.h"
#include "providers/sale_checkout.h"
#include "providers/sales_provider.h"
#include "screens/payments/mercado_pago_payment_screen.h"
#include "screens/payments/payment_method_dialog.h"
#include "screens/payments/qr_code_view.h"
#include "screens/sales/sales_screen.h"
#include "services/api_service.h"
#include "services/app_config.h"
#include "services/pix_payment_session.h"
#include "services/till_journal.h"
#include "widgets/common/app_window.h"
#include "widgets/common/modal_route.h"
#include "widgets/common/motion.h"
#include "widgets/common/navigator.h"
#include "window_fixture.h"

using ui_test::child;

namespace {

QPushButton* buttonWithText(QWidget* root, const QString& text) {
    for (QPushButton* b : root->findChildren<QPushButton*>())
        if (b->isVisible() && b->text() == text) return b;
    return nullptr;
}

}  // namespace

class TestSaleEndToEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<ui_test::WindowFixture> m_fx;
    std::unique_ptr<devbackend::DevBackendServer> m_server;
    std::unique_ptr<TillJournal> m_otherWindow;
    qint64 m_companyId = 0;
    QWidget* window() const { return m_fx->window.get(); }

    void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        for (const QChar c : text) ui_test::typeChar(field, c);
    }
    QList<qint64> products(int count) {
        QList<qint64> ids;
        for (devbackend::Product& p : m_server->state().products) {
            if (p.companyId != m_companyId || !p.active || p.salePrice <= 0 || ids.size() == count)
                continue;
            p.stockQuantity = 1000;
            ids.append(p.id);
        }
        return ids;
    }

    // A credit sale of the cart saved on the backend by another window of
    // the till's folder that never heard the answer, then this till started
    // on the seller's company (as the program runs, with motion), and the
    // same purchase rung up again. The cart, in credit mode.
    SalesProvider* earlierCreditSaleInAnotherWindow() {
        const devbackend::Customer* customer = nullptr;
        for (const devbackend::Customer& c : m_server->state().customers)
            if (c.companyId == m_companyId && c.active && c.creditLimit >= 100) customer = &c;
        if (!customer) {
            QTest::qFail("no credit customer", __FILE__, __LINE__);
            return nullptr;
        }
        const qint64 id = products(1).first();
        const devbackend::Product& p = m_server->state().products[id];
        auto ringUp = [&] {
            SalesProvider* cart = provider<SalesProvider>();
            cart->clearCart();
            cart->addItem(SaleItem{
                .productId = id, .productName = p.name, .unitPrice = p.salePrice, .quantity = 1});
            cart->setFiadoMode(
                {{"id", customer->id}, {"name", customer->name}, {"document", customer->document}},
                {{"available", 1e9}});
            return cart;
        };
        SalesProvider* cart = ringUp();
        TillJournal::resetShared();
        const QString notes = SaleCheckout::withReference(
            QStringLiteral("Venda fiada criada via app - Cliente: ") + customer->name,
            SaleCheckout::newAttemptReference());
        awaitTask(ApiService::createFiadoSale(
            customer->id, customer->document, SaleCheckout::fiadoItems(*cart), cart->totalMoney(),
            cart->discountMoney(), cart->additionalMoney(), notes));
        // The other window, still running, never heard the answer: its
        // attempt stays unsettled in its own file of the shared folder.
        const QString path = TillJournal::forCompany(m_companyId).filePath();
        TillJournal::resetShared();
        m_otherWindow = std::make_unique<TillJournal>(path);
        m_otherWindow->setUnconfirmedCredit(
            {customer->id, cart->finalMoney(), notes, QDateTime::currentDateTimeUtc()});

        Motion::setAnimationsEnabled(true);
        User user = *m_fx->auth()->user();
        user.companyId = m_companyId;
        m_fx->auth()->setCurrentUser(user);
        // The till the seller left goes (hidden at once, deleted later): until
        // it is gone its buttons are found first, and a press there would run
        // on a screen about to go.
        const QPointer<QWidget> before = m_fx->navigator()->currentPage();
        m_fx->navigator()->setRoot(new SalesScreen);
        if (!QTest::qWaitFor(
                [&] {
                    return !before && child<QWidget>(window(), "addProductButton")->isEnabled();
                },
                10000)) {
            QTest::qFail("the till never took input", __FILE__, __LINE__);
            return nullptr;
        }
        return ringUp();
    }

    // Credit sales made since `before` (the sale ids then) and not cancelled.
    int liveCreditSales(const QSet<qint64>& before) const {
        int count = 0;
        for (const devbackend::Sale& s : m_server->state().sales)
            if (s.fiado && !before.contains(s.id) && s.status != QLatin1String("cancelled"))
                ++count;
        return count;
    }

private slots:
    void initTestCase() { setUpLook(); }
    void init() {
        m_server = std::make_unique<devbackend::DevBackendServer>();
        QString error;
        QVERIFY2(m_server->loadSeedFile(QStringLiteral(QUORVEL_DEV_BACKEND_SEED), &error),
                 qPrintable(error));
        const quint16 port = m_server->listenLocal(0);
        QVERIFY(port);
        m_server->paymentProvider().accessToken = "e2e-token";
        const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(port);

        m_fx = std::make_unique<ui_test::WindowFixture>();
        AppConfig::setApiRoot(origin + QStringLiteral("/backend/api"));
        AppConfig::setSiteRoot(origin);
        AppConfig::setPaymentApiRoot(origin + QStringLiteral("/mercadopago"));
        AppConfig::setPaymentAccessToken(QStringLiteral("e2e-token"));
        AppConfig::setPixNotificationUrl(origin + QStringLiteral("/mercadopago/webhook"));
        ApiService::Timing timing;
        timing.attemptTimeout = std::chrono::seconds(10);
        timing.pause = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; };
        ApiService::setTiming(timing);

        const devbackend::User* seller = nullptr;
        for (const devbackend::User& u : m_server->state().users)
            if (u.email == QLatin1String("vendedor@bompreco.dev")) seller = &u;
        QVERIFY(seller);
        m_companyId = seller->companyId;
        ApiService::setAuthToken(
            m_server->tokens().issue(seller->id, seller->companyId, m_server->state().now()));
        ProviderRegistry::instance().registerProvider<SalesProvider>();
        ProviderRegistry::instance().registerProvider<ProductsProvider>();
        User user;
        user.id = seller->id;
        user.name = seller->name;
        m_fx->auth()->setCurrentUser(user);
        m_fx->navigator()->setRoot(new SalesScreen);
        m_fx->window->show();
    }
    void cleanup() {
        Motion::setAnimationsEnabled(false);
        // The till's journal goes with its window, before the folder it keeps its lock in.
        m_fx->window.reset();
        m_otherWindow.reset();
        TillJournal::resetShared();
        m_fx.reset();
        m_server.reset();
    }

    // Cash and the provider's PIX split over one sale, with CPF and receipt.
    void splitSaleWithCashAndPix() {
        SalesProvider* cart = provider<SalesProvider>();
        const QList<qint64> ids = products(2);
        for (qint64 id : ids) {
            const devbackend::Product& p = m_server->state().products[id];
            cart->addItem(SaleItem{
                .productId = id, .productName = p.name, .unitPrice = p.salePrice, .quantity = 2});
        }
        const double total = cart->finalAmount();
        QTest::mouseClick(child(window(), "finishSaleButton"), Qt::LeftButton);

        // The CPF and e-mail sheet.
        QTRY_VERIFY_WITH_TIMEOUT(window()->findChild<QWidget*>("cpfEmailSheet"), kHangMs);
        child<QCheckBox>(window(), "cpfTick")->click();
        type(child<QLineEdit>(window(), "cpfField"), QStringLiteral("123.456.789-09"));
        child<QCheckBox>(window(), "emailTick")->click();
        type(child<QLineEdit>(window(), "emailField"), QStringLiteral("ana@cliente.dev"));
        ui_test::snapshot(window(), QStringLiteral("cpf_email_sheet"));
        QTest::mouseClick(child(window(), "cpfEmailContinue"), Qt::LeftButton);

        // The payment sheet: cash and "Mercado Pago", spread by the sheet.
        QTRY_VERIFY_WITH_TIMEOUT(window()->findChild<PaymentMethodDialog*>("paymentMethodDialog"),
                                 kHangMs);
        auto* sheet = window()->findChild<PaymentMethodDialog*>("paymentMethodDialog");
        QTest::mouseClick(child(sheet, "paymentOption_Dinheiro"), Qt::LeftButton, {},
                          QPoint(12, 12));
        QTest::mouseClick(child(sheet, "paymentOption_MercadoPago"), Qt::LeftButton, {},
                          QPoint(12, 12));
        const double cashShare = sheet->split().amountOf(PaymentMethod::Cash).toDouble();
        const double pixShare = sheet->split().amountOf(PaymentMethod::MercadoPago).toDouble();
        QCOMPARE(qRound64((cashShare + pixShare) * 100), qRound64(total * 100));
        QTest::mouseClick(child(sheet, "paymentConfirmButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(window()->findChild<CashAmountDialog*>("cashAmountDialog"),
                                 kHangMs);
        auto* cash = window()->findChild<CashAmountDialog*>("cashAmountDialog");
        type(cash->amountField(), QString::number(cashShare + 10, 'f', 2));
        QTest::mouseClick(child(cash, "cashConfirmButton"), Qt::LeftButton);

        // The provider page: a PIX that the customer pays on the phone.
        QTRY_VERIFY_WITH_TIMEOUT(window()->findChild<MercadoPagoPaymentScreen*>(), kHangMs);
        auto* page = window()->findChild<MercadoPagoPaymentScreen*>();
        QTest::mouseClick(child(page, "payButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(page->findChild<QrCodeView*>("pixQrCode"), kHangMs);
        const qint64 pixId = page->session().paymentId().toLongLong();
        QVERIFY(m_server->paymentProvider().decide(pixId, QStringLiteral("approved")));
        QTest::mouseClick(child(page, "pixCheckButton"), Qt::LeftButton);

        // Finished: the completed sheet, the receipt's outcome, the backend's record.
        QTRY_VERIFY_WITH_TIMEOUT(window()->findChild<QWidget*>("saleCompletedSheet"), kHangMs);
        QVERIFY(m_fx->messageTexts().contains(QStringLiteral("Venda finalizada com sucesso!")));
        QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(window(), "receiptTitle")->text(),
                                  QStringLiteral("Comprovante Enviado"), kHangMs);
        QVERIFY(cart->saleItems().isEmpty());
        const QString idText = child<QLabel>(window(), "saleIdCardValue")->text();
        const qint64 saleId = idText.mid(1).toLongLong();
        const devbackend::Sale& sale = m_server->state().sales[saleId];
        QCOMPARE(sale.status, QStringLiteral("completed"));
        QCOMPARE(sale.customerCpf, QStringLiteral("12345678909"));
        QCOMPARE(sale.payments.size(), 2);
        QCOMPARE(sale.payments[0].method, QStringLiteral("dinheiro"));
        QCOMPARE(*sale.payments[0].change, 10.0);
        QCOMPARE(sale.payments[1].method, QStringLiteral("outro"));
        QCOMPARE(sale.payments[1].providerPaymentId, QString::number(pixId));
        QCOMPARE(m_server->paymentProvider().payments[pixId].externalReference,
                 QString::number(saleId));
        QCOMPARE(m_server->state().sentReceipts.last().email, QStringLiteral("ana@cliente.dev"));
        ui_test::snapshot(window(), QStringLiteral("sale_completed_sheet"));
    }

    void creditSale() {
        const devbackend::Customer* customer = nullptr;
        for (const devbackend::Customer& c : m_server->state().customers)
            if (c.companyId == m_companyId && c.active && c.creditLimit >= 100) customer = &c;
        QVERIFY(customer);
        SalesProvider* cart = provider<SalesProvider>();
        const qint64 id = products(1).first();
        const devbackend::Product& p = m_server->state().products[id];
        cart->addItem(SaleItem{
            .productId = id, .productName = p.name, .unitPrice = p.salePrice, .quantity = 1});
        cart->setFiadoMode(
            {{"id", customer->id}, {"name", customer->name}, {"document", customer->document}},
            {{"available", 1e9}});
        QTest::mouseClick(child(window(), "finishSaleButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(window()->findChild<QWidget*>("fiadoCompletedDialog"), kHangMs);
        QCOMPARE(m_fx->messageTexts().last(), QStringLiteral("Venda fiada salva com sucesso!"));
        QCOMPARE(child<QLabel>(window(), "fiadoLine0")->text(),
                 QStringLiteral("Cliente: ") + customer->name);
        QVERIFY(!cart->isFiadoMode());
        int fiadoSales = 0;
        for (const devbackend::Sale& sale : m_server->state().sales)
            // The fixed note, then this attempt's reference.
            if (sale.fiado && sale.customerId == customer->id &&
                sale.notes.startsWith(QStringLiteral("Venda fiada criada via app - Cliente: ") +
                                      customer->name + QStringLiteral(" (ref. ")))
                ++fiadoSales;
        QCOMPARE(fiadoSales, 1);
        ui_test::snapshot(window(), QStringLiteral("fiado_completed_dialog"));
    }

    // A credit sale saved by another window whose end its seller never saw:
    // the customer's next credit sale of the same cart in this window asks
    // whether it is that purchase. The seller says
    // "Sim, é a mesma compra", by Shift+Tab and Enter or by a click, and the "Venda Fiada
    // Salva" sheet that follows keeps the keyboard on its button, as the
    // program runs it (with its motion), even after a click on its text or
    // on the dimmed page around it: Enter and Escape close it, and the till
    // is ready for the next scan.
    void creditSheetAfterSamePurchaseTakesKeys_data() {
        QTest::addColumn<bool>("answerByKey");
        QTest::addColumn<QString>("clickOn");  // where the seller clicks on the sheet first
        QTest::addColumn<int>("key");
        for (const bool byKey : {true, false})
            for (const char* click : {"", "text", "barrier"})
                for (const int key : {int(Qt::Key_Return), int(Qt::Key_Escape)})
                    QTest::addRow("answered by %s, %s clicked, %s", byKey ? "Enter" : "click",
                                  *click ? click : "nothing",
                                  key == Qt::Key_Return ? "Enter" : "Escape")
                        << byKey << QString::fromLatin1(click) << key;
    }
    void creditSheetAfterSamePurchaseTakesKeys() {
        QFETCH(bool, answerByKey);
        QFETCH(QString, clickOn);
        QFETCH(int, key);
        QSet<qint64> before;
        for (const devbackend::Sale& s : m_server->state().sales) before.insert(s.id);
        SalesProvider* cart = earlierCreditSaleInAnotherWindow();
        if (QTest::currentTestFailed()) return;
        auto* finish = child<QPushButton>(window(), "finishSaleButton");
        QCOMPARE(finish->accessibleName(), QStringLiteral("Salvar Venda Fiada"));
        QTest::mouseClick(finish, Qt::LeftButton);

        QWidget* question = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (question = window()->findChild<QWidget*>(QStringLiteral("samePurchaseDialog"))),
            10000);
        QPushButton* same = nullptr;
        QTRY_VERIFY((same = buttonWithText(question, QStringLiteral("Sim, é a mesma compra"))));
        // A question about money opens on none of its answers: the seller
        // goes to one on purpose (Shift+Tab reaches the last) and presses it.
        QTRY_VERIFY_WITH_TIMEOUT(
            QApplication::focusWidget() && question->isAncestorOf(QApplication::focusWidget()),
            5000);
        QVERIFY(QApplication::focusWidget() != same);
        if (answerByKey) {
            QTest::keyClick(window()->windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
            QTRY_COMPARE(QApplication::focusWidget(), same);
            QTest::keyClick(window()->windowHandle(), Qt::Key_Return);
        } else {
            QTest::mouseClick(same, Qt::LeftButton);
        }

        QWidget* sheet = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (sheet = window()->findChild<QWidget*>(QStringLiteral("fiadoCompletedDialog"))) &&
                sheet->isVisible(),
            10000);
        // What the flow does after the sheet opens is done: the question
        // gone, the sheet in place, the sale's work over.
        QTRY_VERIFY_WITH_TIMEOUT(
            !window()->findChild<QWidget*>(QStringLiteral("samePurchaseDialog")), 5000);
        ModalRoute* route = ModalRoute::enclosing(sheet);
        QVERIFY(route);
        QTRY_VERIFY_WITH_TIMEOUT(route->progress() >= 1.0, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!cart->isFinalizingSale(), 5000);
        QVERIFY(m_fx->messageTexts().contains(QStringLiteral("Venda fiada salva com sucesso!")));
        QCOMPARE(liveCreditSales(before), 1);  // the earlier one: nothing saved again
        for (const QSize size : {QSize(900, 600), QSize(1366, 768), QSize(1920, 1080)}) {
            window()->resize(size);
            ui_test::snapshot(
                window(),
                QStringLiteral("fiado_completed_after_same_purchase_%1").arg(size.width()));
        }

        if (clickOn == QLatin1String("text"))
            QTest::mouseClick(child<QWidget>(sheet, "fiadoLine2"), Qt::LeftButton);
        else if (clickOn == QLatin1String("barrier"))
            QTest::mouseClick(route->barrier(), Qt::LeftButton, {},
                              QPoint(10, route->barrier()->height() - 10));
        QWidget* focused = QApplication::focusWidget();
        QVERIFY2(focused == child<QWidget>(sheet, "fiadoCompletedOk"),
                 qPrintable(focused ? focused->objectName() + QLatin1Char(' ') +
                                          focused->metaObject()->className()
                                    : QStringLiteral("nothing")));
        QTest::keyClick(window()->windowHandle(), Qt::Key(key));
        QTRY_VERIFY_WITH_TIMEOUT(
            !window()->findChild<QWidget*>(QStringLiteral("fiadoCompletedDialog")), 5000);
        // Back where a scan lands.
        QTRY_COMPARE(QApplication::focusWidget(), child<QWidget>(window(), "addProductButton"));
    }
};

QTEST_MAIN(TestSaleEndToEnd)
#include "tst_sale_end_to_end.moc"
