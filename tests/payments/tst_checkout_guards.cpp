// The guards that keep the checkout from moving money on a guess: which
// approved or open PIX belongs to which share, which credit sale read back
// is this cart's, what a finished earlier sale does to a cart nobody watches
// any more. Driven through the checkout's entry points with the screen's
// side scripted and the backend and the payment provider faked.
#include <QTemporaryDir>
#include <QTest>

#include "await_task.h"
#include "fake_backend.h"
#include "providers/sale_checkout.h"
#include "providers/sales_provider.h"
#include "services/api_service.h"
#include "services/app_config.h"
#include "services/mercado_pago_service.h"
#include "services/pix_payment_session.h"
#include "services/till_journal.h"
#include "test_support.h"
#include "utils/money.h"

namespace {

QByteArray jq(QByteArray text) {
    return text.replace('\'', '"');
}

// The screen, scripted: what each sheet answers, and what it was shown.
class ScriptedUi : public QObject, public CheckoutUi {
public:
    std::optional<PaymentChoice> choice;
    // The provider page: approves with this id, or is left (empty).
    QString approves;
    QList<ProviderRequest> providerRequests;
    QStringList messages;

    QCoro::Task<std::optional<CustomerDetails>> showCpfEmailDialog() override {
        std::optional<CustomerDetails> answer = CustomerDetails{};
        co_return answer;
    }
    QCoro::Task<std::optional<PaymentChoice>> showPaymentMethodDialog(Money) override {
        std::optional<PaymentChoice> answer = choice;
        co_return answer;
    }
    QCoro::Task<std::optional<ProviderApproval>> processMercadoPagoPayment(
        ProviderRequest request) override {
        providerRequests.append(request);
        std::optional<ProviderApproval> answer;
        if (!approves.isEmpty()) answer = ProviderApproval{approves, QStringLiteral("approved")};
        co_return answer;
    }
    void showMessage(const QString& text, Tone, int) override { messages.append(text); }
    void showSaleCompletedDialog(std::optional<OrderedJson>, std::optional<QString>, Money,
                                 ReceiptDelivery*, std::optional<Money>) override {}
    void showFiadoSaleCompletedDialog(OrderedJson) override {}
    bool told(const QString& start) const {
        for (const QString& m : messages)
            if (m.startsWith(start)) return true;
        return false;
    }
};

ChosenPayment provider(qint64 cents, std::optional<QString> approvedId = {}) {
    ChosenPayment share{PaymentMethod::MercadoPago, Money::fromCents(cents)};
    share.providerPaymentId = std::move(approvedId);
    return share;
}

// A provider's record of a PIX payment.
QByteArray pixRecord(const QByteArray& id, const QByteArray& status, const QByteArray& amount,
                     const QByteArray& reference) {
    return "{\"id\":" + id + ",\"status\":\"" + status + "\",\"transaction_amount\":" + amount +
           ",\"external_reference\":\"" + reference +
           "\",\"point_of_interaction\":{\"transaction_data\":{\"qr_code\":\"PIX-" + id + "\"}}}";
}

// A credit sale as the customer's account lists it.
PendingSale openCredit(qint64 id, qint64 cents, const QString& notes) {
    PendingSale sale;
    sale.id = id;
    sale.remainingAmount = Money::fromCents(cents);
    sale.notes = notes;
    return sale;
}

const QString kNotes =
    QStringLiteral("Venda fiada criada via app - Cliente: Maria (ref. 0123456789ab)");
const QString kOtherNotes =
    QStringLiteral("Venda fiada criada via app - Cliente: Maria (ref. ba9876543210)");

}  // namespace

class TestCheckoutGuards : public QObject {
    Q_OBJECT

    FakeBackend* m_backend = nullptr;
    std::unique_ptr<TransportUnderTest> m_transport;
    SalesProvider* m_cart = nullptr;
    ScriptedUi* m_ui = nullptr;
    std::unique_ptr<TillJournal> m_journal;
    // The customer's open credit sales, as the account reads them.
    QList<PendingSale> m_openCredit;

    SaleCheckoutContext context() {
        SaleCheckoutContext c;
        c.cart = m_cart;
        c.owner = m_ui;
        c.ui = m_ui;
        c.journal = m_journal.get();
        c.userId = [] { return std::optional<qint64>(7); };
        c.reloadProducts = []() -> QCoro::Task<> { co_return; };
        c.openCreditSales = [this](qint64) -> QCoro::Task<QList<PendingSale>> {
            QList<PendingSale> open = m_openCredit;
            co_return open;
        };
        return c;
    }
    void finish() { awaitTask(SaleCheckout::finalizeSale(context())); }
    // R$ 45,50: two units of 12.75 and one of 20.00.
    void fillCart() {
        m_cart->addItem(
            SaleItem{.productId = 3, .productName = "Caderno", .unitPrice = 12.75, .quantity = 2});
        m_cart->addItem(
            SaleItem{.productId = 9, .productName = "Caneta", .unitPrice = 20.0, .quantity = 1});
    }
    // The cart's sale 77, created by an earlier press and still open.
    void keptSale() {
        fillCart();
        m_cart->setCurrentSaleId(77);
        m_backend->on("GET", "get_sale.php/77",
                      FakeReply::json(200, jq("{'success':true,'data':{'id':77,'status':'pending',"
                                              "'final_amount':45.5}}")));
        m_backend->on("POST", "finish_sale.php",
                      FakeReply::json(200, jq("{'success':true,'data':{'sale':{'id':77,"
                                              "'status':'completed'}},'message':'ok'}")));
    }
    // The provider ids the finish carried, in the order of its payments.
    QStringList finishedWith() const {
        QStringList ids;
        for (const RecordedRequest& r : m_backend->requests()) {
            if (!r.path.endsWith(QLatin1String("/finish_sale.php"))) continue;
            const OrderedJson body = OrderedJson::parse(r.body);
            for (const OrderedJson& payment : body.value(u"payments").elements())
                ids.append(payment.value(u"mercadopago_payment_id").toString());
        }
        return ids;
    }
    void creditCart(qint64 cents) {
        m_cart->addItem(SaleItem{.productId = 5,
                                 .productName = "Arroz",
                                 .unitPrice = Money::fromCents(cents).toDouble(),
                                 .quantity = 1});
        m_cart->setFiadoMode({{"id", 12}, {"name", "Maria"}}, {{"available", 1000.0}});
    }
    // The backend's record of credit sale `id`, the cart's one line: what
    // the seller is shown when asked whether the cart is that purchase.
    void creditSaleRecord(qint64 id, qint64 cents) {
        const QByteArray n = QByteArray::number(id);
        const QByteArray amount = QByteArray::number(Money::fromCents(cents).toDouble());
        m_backend->on("GET", QStringLiteral("get_sale.php/%1").arg(id),
                      FakeReply::json(200, jq("{'success':true,'data':{'id':" + n +
                                              ",'status':'pending','final_amount':" + amount +
                                              ",'items':[{'product_id':5,'product_name':'Arroz',"
                                              "'quantity':1,'unit_price':" +
                                              amount + "}],'payments':[]}}")));
    }
    // A credit sale sent ten minutes ago, past the grace, whose answer never came.
    static TillJournal::UnconfirmedCredit lostCredit(qint64 cents, const QString& notes) {
        return {12, Money::fromCents(cents), notes, QDateTime::currentDateTimeUtc().addSecs(-600)};
    }

private slots:
    void init() {
        m_backend = new FakeBackend(this);
        m_transport = std::make_unique<TransportUnderTest>(*m_backend);
        ApiService::setAuthToken(QStringLiteral("login-token"));
        AppConfig::setPaymentApiRoot(m_backend->baseUrl() + QStringLiteral("/mp/"));
        AppConfig::setPaymentAccessToken(QStringLiteral("APP_USR-test-token"));
        AppConfig::setPixNotificationUrl(m_backend->baseUrl() + QStringLiteral("/webhook"));
        m_cart = new SalesProvider(this);
        m_ui = new ScriptedUi;
        m_journal = std::make_unique<TillJournal>();
        m_openCredit.clear();
    }
    void cleanup() {
        delete m_ui;
        delete m_cart;
        m_transport.reset();
        delete m_backend;
    }

    // An approved PIX waiting in the journal pays a share only when it was
    // approved for that very share: the same sale and amount. Another
    // amount, or another sale's PIX, leaves the share to the provider page.
    void approvedPixPaysOnlyItsOwnShare_data() {
        QTest::addColumn<qint64>("pixCents");
        QTest::addColumn<QString>("pixSale");
        QTest::addColumn<bool>("paysTheShare");
        QTest::newRow("its own share") << qint64(4550) << "77" << true;
        QTest::newRow("another amount of this sale") << qint64(2000) << "77" << false;
        QTest::newRow("another sale's, same amount") << qint64(4550) << "76" << false;
    }
    void approvedPixPaysOnlyItsOwnShare() {
        QFETCH(qint64, pixCents);
        QFETCH(QString, pixSale);
        QFETCH(bool, paysTheShare);
        keptSale();
        m_journal->pixShown("601", "PIX-601", Money::fromCents(pixCents), pixSale);
        m_journal->pixApproved("601", Money::fromCents(pixCents), pixSale);
        m_ui->choice = PaymentChoice{{provider(4550)}, false, Money::fromCents(4550)};
        m_ui->approves = QStringLiteral("602");
        finish();
        QVERIFY(m_cart->saleItems().isEmpty());
        QCOMPARE(m_ui->providerRequests.size(), paysTheShare ? 0 : 1);
        QCOMPARE(finishedWith(), QStringList{paysTheShare ? "601" : "602"});
        // Not used here, it is still kept for the sale it belongs to.
        QCOMPARE(m_journal->findPix("601").has_value(), !paysTheShare);
    }

    // Two equal shares by the provider, one already paid by an approved PIX:
    // that PIX pays one of them, never both; the other opens the page.
    void oneApprovedPixPaysOneShare() {
        keptSale();
        m_journal->pixShown("601", "PIX-601", Money::fromCents(2275), "77");
        m_journal->pixApproved("601", Money::fromCents(2275), "77");
        m_ui->choice = PaymentChoice{
            {provider(2275, QStringLiteral("601")), provider(2275)}, true, Money::fromCents(4550)};
        m_ui->approves = QStringLiteral("602");
        finish();
        QCOMPARE(m_ui->providerRequests.size(), 1);
        QCOMPARE(finishedWith(), (QStringList{"601", "602"}));
        QVERIFY(m_cart->saleItems().isEmpty());
    }

    // A PIX code shown before and still open is offered again only for the
    // share it was made for: a code of another amount (or of another sale)
    // would have the customer pay the wrong sum.
    void openPixIsShownAgainOnlyForItsOwnShare() {
        keptSale();
        m_journal->pixShown("603", "PIX-603", Money::fromCents(2000), "77");
        m_journal->pixShown("604", "PIX-604", Money::fromCents(4550), "76");
        m_journal->pixShown("605", "PIX-605", Money::fromCents(4550), "77");
        m_ui->choice = PaymentChoice{{provider(4550)}, false, Money::fromCents(4550)};
        finish();  // the seller leaves the page: nothing is finished
        QCOMPARE(m_ui->providerRequests.size(), 1);
        const QList<QPair<QString, QString>> expected{{"605", "PIX-605"}};
        QCOMPARE(m_ui->providerRequests.first().earlierPix, expected);
        QCOMPARE(m_backend->count("POST", "finish_sale.php"), 0);
    }

    // On the provider page: an earlier PIX of this share that the provider
    // approved for another amount, or for another sale, is not this share's
    // payment; a new code is made for the customer.
    void earlierPixApprovedForAnotherShareIsNotPaid_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::newRow("another amount") << pixRecord("501", "approved", "25.49", "77");
        QTest::newRow("another sale") << pixRecord("501", "approved", "25.5", "78");
    }
    void earlierPixApprovedForAnotherShareIsNotPaid() {
        QFETCH(QByteArray, record);
        m_backend->on("GET", "/mp/v1/payments/501", FakeReply::json(200, record));
        m_backend->on("POST", "/mp/v1/payments",
                      FakeReply::json(201, pixRecord("777", "pending", "25.5", "77")));
        MercadoPagoService service;
        PixPaymentSession session(service, "Venda #77", "ana@cliente.com", "77",
                                  Money::fromCents(2550));
        session.setEarlier({{QStringLiteral("501"), QStringLiteral("PIX-501")}});
        QCOMPARE(awaitTask(session.create()), PixPaymentSession::Created::Ok);
        QVERIFY(session.approvedPaymentId().isEmpty());
        QCOMPARE(session.paymentId(), QStringLiteral("777"));
        QCOMPARE(m_backend->count("POST", "/mp/v1/payments"), 1);
    }

    // "Verificar Pagamento": the provider's answer counts only when it is
    // the record of the payment asked for, whatever it says of its status.
    void approvalOfAnotherPaymentIsNotCounted() {
        m_backend->on("POST", "/mp/v1/payments",
                      FakeReply::json(201, pixRecord("501", "pending", "25.5", "77")));
        m_backend->on("GET", "/mp/v1/payments/501",
                      FakeReply::json(200, pixRecord("999", "approved", "25.5", "77")));
        MercadoPagoService service;
        PixPaymentSession session(service, "Venda #77", "ana@cliente.com", "77",
                                  Money::fromCents(2550));
        QCOMPARE(awaitTask(session.create()), PixPaymentSession::Created::Ok);
        QCOMPARE(awaitTask(session.check()).status, PixPaymentSession::Status::Mismatch);
        QVERIFY(!awaitTask(session.forget()));
        QVERIFY(session.approvedPaymentId().isEmpty());
    }

    // The read-back of a lost credit sale: a sale this till already knew as
    // saved is not the lost one, even with the same notes and amount.
    void knownCreditSaleIsNotTheLostOne_data() {
        QTest::addColumn<bool>("known");
        QTest::newRow("a sale this till knew") << true;
        QTest::newRow("a sale it did not know") << false;
    }
    void knownCreditSaleIsNotTheLostOne() {
        QFETCH(bool, known);
        creditCart(4550);
        m_journal->setUnconfirmedCredit(lostCredit(4550, kNotes));
        if (known) m_journal->addKnownCreditSale(90);
        m_openCredit = {openCredit(90, 4550, kNotes)};
        creditSaleRecord(90, 4550);
        finish();
        QCOMPARE(m_cart->saleItems().isEmpty(), !known);
        QCOMPARE(m_ui->told("A venda fiada anterior não foi registrada"), known);
        QCOMPARE(m_journal->givenUpCredits(12).size(), known ? 1 : 0);
        QCOMPARE(m_backend->count("POST", "create_fiado_sale"), 0);
    }

    // A lost credit sale found saved clears the cart only when the cart is
    // that sale: a cart of another amount is another purchase and stays.
    void earlierCreditSaleOfAnotherAmountIsNotThisCart_data() {
        QTest::addColumn<qint64>("cartCents");
        QTest::newRow("the same amount") << qint64(3000);
        QTest::newRow("another amount") << qint64(4550);
    }
    void earlierCreditSaleOfAnotherAmountIsNotThisCart() {
        QFETCH(qint64, cartCents);
        creditCart(cartCents);
        m_journal->setUnconfirmedCredit(lostCredit(3000, kNotes));
        m_openCredit = {openCredit(91, 3000, kNotes)};
        creditSaleRecord(91, 3000);
        finish();
        const bool same = cartCents == 3000;
        QCOMPARE(m_cart->saleItems().isEmpty(), same);
        QCOMPARE(m_ui->told("A venda fiada anterior (R$ 30,00) foi registrada"), !same);
        QVERIFY(m_journal->knowsCreditSale(91));
        QVERIFY(!m_journal->unconfirmedCredit(12));
        QCOMPARE(m_backend->count("POST", "create_fiado_sale"), 0);
    }

    // A credit sale given up as not recorded counts as saved again only when
    // a sale of its amount is saved for that customer. Saved again, a late
    // copy is a second debt and is cancelled; not saved again, it is the
    // purchase's only record and stays.
    void givenUpCreditIsSavedAgainOnlyByItsAmount_data() {
        QTest::addColumn<qint64>("nextCents");
        QTest::newRow("a sale of its amount") << qint64(3000);
        QTest::newRow("a sale of another amount") << qint64(4550);
    }
    void givenUpCreditIsSavedAgainOnlyByItsAmount() {
        QFETCH(qint64, nextCents);
        const bool resent = nextCents == 3000;
        const TillJournal::UnconfirmedCredit lost = lostCredit(3000, kOtherNotes);
        m_journal->setUnconfirmedCredit(lost);
        m_journal->giveUpCredit(lost);
        m_backend->on("POST", "create_fiado_sale",
                      FakeReply::json(200, jq("{'success':true,'data':{'sale':{'id':95}},"
                                              "'message':'ok','timestamp':'2026-12-16'}")));
        m_backend->on("POST", "cancel_sale.php",
                      FakeReply::json(200, jq("{'success':true,'message':'ok'}")));
        creditCart(nextCents);
        finish();
        QVERIFY(m_cart->saleItems().isEmpty());
        QCOMPARE(m_journal->givenUpCredits(12).size(), 1);
        QCOMPARE(m_journal->givenUpCredits(12).first().resent, resent);

        // The lost one turns up late; the next purchase of that customer.
        m_openCredit = {openCredit(96, 3000, kOtherNotes)};
        creditCart(1000);
        finish();
        QCOMPARE(m_backend->count("POST", "cancel_sale.php"), resent ? 1 : 0);
        QCOMPARE(m_ui->told("A venda fiada de R$ 30,00 dada como não registrada chegou ao "
                            "servidor depois (#96) e está na conta do cliente"),
                 !resent);
        QCOMPARE(m_backend->count("POST", "create_fiado_sale"), resent ? 2 : 1);
    }

    // Past 200 credit sales the journal forgets the oldest, in memory and
    // in the file the next start reads: the newest is what a read-back
    // must not mistake for a lost one.
    void knownCreditSalesKeepTheNewest() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("caixa-1.json"));
        {
            TillJournal journal(path);
            for (qint64 id = 1; id <= 201; ++id) journal.addKnownCreditSale(id);
            QVERIFY(!journal.knowsCreditSale(1));
            QVERIFY(journal.knowsCreditSale(2));
            QVERIFY(journal.knowsCreditSale(201));
        }
        TillJournal next(path);
        QVERIFY(!next.knowsCreditSale(1));
        QVERIFY(next.knowsCreditSale(2));
        QVERIFY(next.knowsCreditSale(201));
        next.addKnownCreditSale(202);
        QVERIFY(!next.knowsCreditSale(2));
        QVERIFY(next.knowsCreditSale(202));
    }

    // A till that is gone leaves 200 known credit sales; this till, already
    // running, saved a newer one meanwhile. Taking the file over keeps the
    // newest sales of both (the backend numbers sales in order), not the
    // order in which the two lists were joined.
    void knownCreditSalesTakenOverKeepTheNewest() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("caixa-1.json"));
        TillJournal running(path);
        running.addKnownCreditSale(1000);
        {
            TillJournal gone(path);
            for (qint64 id = 1; id <= 200; ++id) gone.addKnownCreditSale(id);
        }
        QVERIFY(running.knowsCreditSale(1000));
        QVERIFY(running.knowsCreditSale(200));
        QVERIFY(running.knowsCreditSale(2));
        QVERIFY(!running.knowsCreditSale(1));
    }

    // A finished sale found while settling, after the screen that pressed
    // "Finalizar" closed: the cart that sale was made from is cleared all
    // the same (the safe answer), nothing is charged again.
    void finishedSaleFoundAfterTheScreenClosed_data() {
        QTest::addColumn<bool>("keptByTheCart");
        QTest::newRow("the cart's own sale") << true;
        QTest::newRow("an earlier cart's draft") << false;
    }
    void finishedSaleFoundAfterTheScreenClosed() {
        QFETCH(bool, keptByTheCart);
        const qint64 saleId = keptByTheCart ? 77 : 76;
        fillCart();
        if (keptByTheCart)
            m_cart->setCurrentSaleId(saleId);
        else
            m_journal->addDraft(saleId);
        m_backend->on(
            "GET", QStringLiteral("get_sale.php/%1").arg(saleId),
            FakeReply::json(200, jq("{'success':true,'data':{'id':" + QByteArray::number(saleId) +
                                    ",'status':'completed','final_amount':45.5,"
                                    "'items':[],'payments':[]}}")));
        m_ui->choice = PaymentChoice{{provider(4550)}, false, Money::fromCents(4550)};
        auto task = SaleCheckout::finalizeSale(context());
        delete m_ui;
        m_ui = nullptr;
        awaitTask(std::move(task));
        m_ui = new ScriptedUi;
        QVERIFY(m_cart->saleItems().isEmpty());
        QVERIFY(!m_cart->isFinalizingSale());
        // Nobody saw it finished: the draft stays, so that the next start
        // tells it and the next press asks whether its cart is that sale.
        QCOMPARE(m_journal->drafts(), keptByTheCart ? QList<qint64>{saleId} : QList<qint64>{});
        QCOMPARE(m_backend->count("POST", "create_sale.php"), 0);
        QCOMPARE(m_backend->count("POST", "finish_sale.php"), 0);
    }
};

QTEST_GUILESS_MAIN(TestCheckoutGuards)
#include "tst_checkout_guards.moc"
