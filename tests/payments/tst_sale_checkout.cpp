// Finishing a sale and saving a credit sale through the real flow, with the
// screen's sheets scripted and the backend faked: the exact bodies sent, the
// messages shown, and that no failure loses or repeats a payment.
#include <QRegularExpression>
#include <QTest>

#include "await_task.h"
#include "fake_backend.h"
#include "hang_wait.h"
#include "providers/sale_checkout.h"
#include "providers/sales_changes.h"
#include "providers/sales_provider.h"
#include "services/api_service.h"
#include "services/till_journal.h"
#include "test_support.h"
#include "utils/money.h"

namespace {

// Lets JSON literals be written with single quotes, turning every one into a double quote. The
// argument is taken by value, so the caller's bytes are left unchanged.
QByteArray jq(QByteArray text) {
    return text.replace('\'', '"');
}

// The screen, scripted: what each sheet answers, and what it was shown.
class ScriptedUi : public QObject, public CheckoutUi {
public:
    // Defaults to an empty answer, so the CPF sheet counts as answered. reset() makes it count as
    // closed.
    std::optional<CustomerDetails> details = CustomerDetails{};
    // Empty by default, which reads as a dismissed payment sheet.
    std::optional<PaymentChoice> choice;
    // When unset, the provider step answers with no approval.
    std::function<std::optional<ProviderApproval>(const ProviderRequest&)> provider;
    QList<ProviderRequest> providerRequests;
    QList<QPair<QString, Tone>> messages;
    // Counts only CPF/e-mail sheet openings. Tests use it to see whether a checkout got past its
    // pre-checks.
    int sheetsShown = 0;
    int completedShown = 0;
    std::optional<OrderedJson> completedData;
    std::optional<QString> completedEmail;
    double completedAmount = 0;
    std::optional<Money> completedChange;
    // QPointer becomes null if the delivery object is destroyed, so a test can tell a live receipt
    // from none.
    QPointer<ReceiptDelivery> receipt;
    std::optional<OrderedJson> fiadoData;

    // Each call counts one sheet and returns the scripted answer.
    QCoro::Task<std::optional<CustomerDetails>> showCpfEmailDialog() override {
        ++sheetsShown;
        // A copy: the script stays for the next attempt.
        std::optional<CustomerDetails> answer = details;
        co_return answer;
    }
    // The amount passed in is ignored. The scripted choice carries its own total.
    QCoro::Task<std::optional<PaymentChoice>> showPaymentMethodDialog(Money) override {
        std::optional<PaymentChoice> answer = choice;
        co_return answer;
    }
    QCoro::Task<std::optional<ProviderApproval>> processMercadoPagoPayment(
        ProviderRequest request) override {
        providerRequests.append(request);
        // The request is recorded before answering, so tests can check what was asked even when no
        // provider is scripted.
        co_return provider ? provider(request) : std::nullopt;
    }
    // The third argument is ignored. Only the text and tone are kept.
    void showMessage(const QString& text, Tone tone, int) override {
        messages.append({text, tone});
    }
    QStringList lasting;
    // Lasting messages are also appended to messages, so texts() sees them in order alongside the
    // passing ones.
    void showLastingMessage(const QString& text, Tone tone) override {
        lasting.append(text);
        messages.append({text, tone});
    }
    // Keeps every argument, so tests can check the completed sheet's amount, change, sale data and
    // receipt object.
    void showSaleCompletedDialog(std::optional<OrderedJson> data, std::optional<QString> email,
                                 Money finalAmount, ReceiptDelivery* delivery,
                                 std::optional<Money> change) override {
        ++completedShown;
        completedChange = change;
        completedData = std::move(data);
        completedEmail = std::move(email);
        completedAmount = finalAmount.toDouble();
        receipt = delivery;
    }
    void showFiadoSaleCompletedDialog(OrderedJson data) override { fiadoData = std::move(data); }
    // Asked which of several read-back sales is this till's: answers
    // `readBackAnswer` (none: the safe answer).
    std::optional<qint64> readBackAnswer;
    QList<AmbiguousReadBack> readBackAsked;
    // Every question is recorded. The answer is readBackAnswer, which stays empty unless a test
    // sets it.
    QCoro::Task<std::optional<qint64>> chooseReadBack(AmbiguousReadBack question) override {
        readBackAsked.append(question);
        std::optional<qint64> answer = readBackAnswer;
        co_return answer;
    }
    QStringList texts() const {
        QStringList t;
        for (const auto& m : messages) t.append(m.first);
        return t;
    }
};

// Maps an absent double to an absent Money, and any other value to Money::fromDouble.
std::optional<Money> moneyOf(std::optional<double> amount) {
    if (!amount) return std::nullopt;
    return Money::fromDouble(*amount);
}

// Builds one chosen payment. paid is the cash received and change is the change returned; both are
// absent for non-cash methods.
ChosenPayment pay(PaymentMethod method, double amount, std::optional<double> paid = {},
                  std::optional<double> change = {}) {
    return ChosenPayment{method, Money::fromDouble(amount), moneyOf(paid), moneyOf(change)};
}

}  // namespace

// Registers the list type so it can be used as a QTest data column.
Q_DECLARE_METATYPE(QList<ChosenPayment>)

class TestSaleCheckout : public QObject {
    Q_OBJECT

    FakeBackend* m_backend = nullptr;
    // Built on the fake backend in init. cleanup resets it before the backend is deleted.
    std::unique_ptr<TransportUnderTest> m_transport;
    SalesProvider* m_cart = nullptr;
    ScriptedUi* m_ui = nullptr;
    std::unique_ptr<TillJournal> m_journal;
    // Empty means nobody is signed in. context() reads it through a lambda on each call, so
    // resetting it after building the context still counts.
    std::optional<qint64> m_user = 7;
    int m_reloads = 0;

    // Each call builds a new context. The scripted UI serves as both owner and UI, and product
    // reloads only bump a counter.
    SaleCheckoutContext context() {
        SaleCheckoutContext c;
        c.cart = m_cart;
        c.owner = m_ui;
        c.ui = m_ui;
        c.journal = m_journal.get();
        c.userId = [this] { return m_user; };
        c.reloadProducts = [this]() -> QCoro::Task<> {
            ++m_reloads;
            co_return;
        };
        return c;
    }
    // Runs the real finalize flow to its end before the test continues.
    void finish() { awaitTask(SaleCheckout::finalizeSale(context())); }
    // A cart of 45.50: two units of 12.75 and one of 20.00.
    void fillCart() {
        m_cart->addItem(
            SaleItem{.productId = 3, .productName = "Caderno", .unitPrice = 12.75, .quantity = 2});
        m_cart->addItem(
            SaleItem{.productId = 9, .productName = "Caneta", .unitPrice = 20.0, .quantity = 1});
    }
    // Scripts a successful creation returning the id, and a finish answering with that id as
    // completed.
    void scriptSale(qint64 id = 77) {
        const QByteArray n = QByteArray::number(id);
        m_backend->on("POST", "create_sale.php",
                      FakeReply::json(200, jq("{'success':true,'data':{'id':" + n + "}}")));
        m_backend->on("POST", "finish_sale.php",
                      FakeReply::json(200, jq("{'success':true,'data':{'sale':{'id':" + n +
                                              ",'status':'completed'}},'message':'ok'}")));
    }

private slots:
    // QTest runs this before every test function and data row, so each gets a fresh backend, cart,
    // UI and journal, with user 7 signed in.
    void init() {
        m_backend = new FakeBackend(this);
        m_transport = std::make_unique<TransportUnderTest>(*m_backend);
        ApiService::setAuthToken(QStringLiteral("login-token"));
        m_cart = new SalesProvider(this);
        m_ui = new ScriptedUi;
        m_journal = std::make_unique<TillJournal>();
        m_user = 7;
        m_reloads = 0;
    }
    // Deletion runs in reverse dependency order. The transport goes before the backend it was
    // built on.
    void cleanup() {
        delete m_ui;
        delete m_cart;
        m_transport.reset();
        delete m_backend;
    }

    // expected is the payments array of the finish body, byte for byte. Worked cases: cash 50.00
    // on 45.50 gives change 4.50, shown as 450 cents. Exact cash reports 0.00 change in the body
    // but none on the completed sheet. Card is sent as cartao_credito.
    void finishBodies_data() {
        QTest::addColumn<QList<ChosenPayment>>("payments");
        QTest::addColumn<bool>("hasMultiple");
        QTest::addColumn<QByteArray>("expected");
        // The change the completed sheet shows, in cents; -1: none.
        QTest::addColumn<qint64>("change");
        QTest::newRow("cash with change")
            << QList<ChosenPayment>{pay(PaymentMethod::Cash, 45.5, 50.0, 4.5)} << false
            << jq("[{'payment_method':'dinheiro','amount':45.5,'installments':1,'notes':'Pago em "
                  "dinheiro. Recebido: R$ 50.00 - Troco: R$ "
                  "4.50','amount_paid':50.0,'change':4.5}]")
            << qint64(450);
        QTest::newRow("exact cash")
            << QList<ChosenPayment>{pay(PaymentMethod::Cash, 45.5, 45.5, 0.0)} << false
            << jq("[{'payment_method':'dinheiro','amount':45.5,'installments':1,'notes':'Pago em "
                  "dinheiro. Recebido: R$ 45.50','amount_paid':45.5,'change':0.0}]")
            << qint64(-1);
        QTest::newRow("card") << QList<ChosenPayment>{pay(PaymentMethod::Card, 45.5)} << false
                              << jq("[{'payment_method':'cartao_credito','amount':45.5,'"
                                    "installments':1,'notes':'Venda finalizada via app'}]")
                              << qint64(-1);
        QTest::newRow("pix without the provider")
            << QList<ChosenPayment>{pay(PaymentMethod::Pix, 45.5)} << false
            << jq("[{'payment_method':'pix','amount':45.5,'installments':1,'notes':'Venda "
                  "finalizada via app'}]")
            << qint64(-1);
        // In a split the non-cash share's note names it as partial. The cash share keeps its paid
        // and change fields, and the 5.00 change reaches the completed sheet.
        QTest::newRow("split cash and card")
            << QList<ChosenPayment>{pay(PaymentMethod::Cash, 25.0, 30.0, 5.0),
                                    pay(PaymentMethod::Card, 20.5)}
            << true
            << jq("[{'payment_method':'dinheiro','amount':25.0,'installments':1,'notes':'Pago em "
                  "dinheiro. Recebido: R$ 30.00 - Troco: R$ 5.00','amount_paid':30.0,'change':5.0},"
                  "{'payment_method':'cartao_credito','amount':20.5,'installments':1,'notes':'"
                  "Pagamento parcial - Cartão'}]")
            << qint64(500);
        // The provider share is sent as 'outro' carrying the id of the approval the scripted
        // provider returned.
        QTest::newRow("split cash and provider")
            << QList<ChosenPayment>{pay(PaymentMethod::Cash, 25.0, 25.0, 0.0),
                                    pay(PaymentMethod::MercadoPago, 20.5)}
            << true
            << jq("[{'payment_method':'dinheiro','amount':25.0,'installments':1,'notes':'Pago em "
                  "dinheiro. Recebido: R$ 25.00','amount_paid':25.0,'change':0.0},"
                  "{'payment_method':'outro','amount':20.5,'installments':1,'notes':'Pago via "
                  "Mercado Pago - ID: 555','mercadopago_payment_id':'555'}]")
            << qint64(-1);
    }
    void finishBodies() {
        QFETCH(QList<ChosenPayment>, payments);
        QFETCH(bool, hasMultiple);
        QFETCH(QByteArray, expected);
        QFETCH(qint64, change);
        fillCart();
        scriptSale();
        // A CPF and an e-mail are given, so the creation body carries the CPF and a receipt is
        // sent.
        m_ui->details =
            CustomerDetails{QStringLiteral("12345678909"), QStringLiteral("ana@cliente.com"), true};
        m_ui->choice = PaymentChoice{payments, hasMultiple, Money::fromCents(4550)};
        // The scripted provider approves every request with id 555.
        m_ui->provider = [](const ProviderRequest&) { return ProviderApproval{"555", "approved"}; };
        m_backend->on("POST", "send_sale_receipt.php",
                      FakeReply::json(200, jq("{'success':true}")));
        finish();

        QCOMPARE(m_backend->count("POST", "create_sale.php"), 1);
        // The first request is the creation. Its body starts with the user, a null customer and
        // the total, and ends with the CPF.
        const QByteArray created = m_backend->requests().at(0).body;
        QVERIFY2(created.endsWith(jq(",'customer_cpf':'12345678909'}")), created);
        QVERIFY(created.startsWith(jq("{'user_id':7,'customer_id':null,'total_amount':45.5")));
        const RecordedRequest finished = m_backend->requests().at(1);
        QCOMPARE(finished.path, QStringLiteral("/backend/api/finish_sale.php"));
        // The whole finish body is compared as text, so key order and number formatting both
        // matter.
        QCOMPARE(finished.body, jq("{'sale_id':77,'user_id':7,'payments':") + expected + "}");
        // Only the split with a provider share goes through the provider. It is asked for that
        // share alone: 20.50, described as partial, referenced by the sale id, and sent the
        // customer's e-mail.
        if (hasMultiple && payments.last().method == PaymentMethod::MercadoPago) {
            QCOMPARE(m_ui->providerRequests.size(), 1);
            QCOMPARE(m_ui->providerRequests[0].description,
                     QStringLiteral("Venda #77 - Parcial (Mercado Pago)"));
            QCOMPARE(m_ui->providerRequests[0].externalReference, QStringLiteral("77"));
            QCOMPARE(m_ui->providerRequests[0].amount.toDouble(), 20.5);
            QCOMPARE(m_ui->providerRequests[0].email,
                     std::optional<QString>(QStringLiteral("ana@cliente.com")));
        }
        // Cleared, reloaded, told, and the completed sheet with the amount before clearing.
        QVERIFY(m_cart->saleItems().isEmpty());
        QVERIFY(!m_cart->currentSaleId());
        QVERIFY(!m_cart->isFinalizingSale());
        QCOMPARE(m_reloads, 1);
        QCOMPARE(m_ui->messages.first(),
                 qMakePair(QStringLiteral("Venda finalizada com sucesso!"), Tone::Success));
        QCOMPARE(m_ui->completedShown, 1);
        QCOMPARE(m_ui->completedAmount, 45.5);
        // A negative change marks rows that expect no change on the completed sheet.
        QCOMPARE(m_ui->completedChange, change < 0
                                            ? std::optional<Money>()
                                            : std::optional<Money>(Money::fromCents(change)));
        QCOMPARE(m_ui->completedData->value(u"sale").value(u"id").toInteger(), 77);
        // The receipt's real outcome reaches the completed sheet.
        QVERIFY(m_ui->receipt);
        // The receipt is sent after the completed sheet is shown, so its state is polled until it
        // reads Sent or the hang timeout passes.
        QTRY_COMPARE_WITH_TIMEOUT(m_ui->receipt->state(), ReceiptDelivery::State::Sent, kHangMs);
        // The last request is the receipt, naming the sale, the address and the user.
        QCOMPARE(m_backend->last().body,
                 jq("{'sale_id':77,'email':'ana@cliente.com','user_id':7}"));
        QVERIFY(m_ui->texts().contains(QStringLiteral("Comprovante enviado para ana@cliente.com")));
    }

    // The empty-cart rows are refused before any sheet opens, with a message. The other two stop
    // when a sheet is closed or dismissed and show nothing; the payment sheet counts as dismissed
    // because choice is left empty.
    void nothingIsSentUntilThePaymentsAreChosen_data() {
        QTest::addColumn<bool>("fiado");
        QTest::addColumn<bool>("emptyCart");
        QTest::addColumn<bool>("detailsGiven");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty cart")
            << false << true << true << "Adicione itens à venda antes de finalizar";
        QTest::newRow("empty credit cart")
            << true << true << true << "Adicione itens à venda fiada antes de salvar";
        QTest::newRow("CPF sheet closed") << false << false << false << QString();
        QTest::newRow("payment sheet dismissed") << false << false << true << QString();
    }
    void nothingIsSentUntilThePaymentsAreChosen() {
        QFETCH(bool, fiado);
        QFETCH(bool, emptyCart);
        QFETCH(bool, detailsGiven);
        QFETCH(QString, message);
        if (!emptyCart) fillCart();
        // Puts the cart in credit-sale mode with a customer map and a credit map.
        if (fiado) m_cart->setFiadoMode({{"id", 1}}, {{"available", 100.0}});
        if (!detailsGiven) m_ui->details.reset();
        finish();
        QCOMPARE(m_backend->requests().size(), 0);
        QCOMPARE(m_ui->texts(), message.isEmpty() ? QStringList() : QStringList{message});
        // No sheet opens for an empty cart, so the cart check comes before the CPF sheet.
        QCOMPARE(m_ui->sheetsShown, emptyCart ? 0 : 1);
        QVERIFY(!m_cart->isFinalizingSale());
    }

    // With no provider scripted, the provider step returns no approval.
    void providerLeftWithoutApproval() {
        fillCart();
        scriptSale();
        m_ui->choice =
            PaymentChoice{{pay(PaymentMethod::MercadoPago, 45.5)}, false, Money::fromCents(4550)};
        finish();
        QCOMPARE(m_ui->texts(), QStringList{"Erro ao finalizar venda: Pagamento via "
                                            "Mercado Pago cancelado ou falhou"});
        QCOMPARE(m_ui->providerRequests.first().description, QStringLiteral("Venda #77"));
        // The draft created for the attempt stays as the cart's current sale, with its items, and
        // nothing is finished.
        QCOMPARE(m_cart->currentSaleId(), std::optional<qint64>(77));
        QCOMPARE(m_cart->saleItems().size(), 2);
        QVERIFY(!m_cart->isFinalizingSale());
        QCOMPARE(m_backend->count("POST", "finish_sale.php"), 0);

        // The next attempt reuses the sale (it reads its state first) and creates none.
        m_backend->on(
            "GET", "get_sale.php/77",
            FakeReply::json(200, jq("{'success':true,'data':{'id':77,'status':'pending'}}")));
        // The retry first reads sale 77 back as pending, then reuses it. The creation count stays
        // at 1 and the provider approves this time.
        m_ui->provider = [](const ProviderRequest&) { return ProviderApproval{"901", "approved"}; };
        finish();
        QCOMPARE(m_backend->count("POST", "create_sale.php"), 1);
        QCOMPARE(m_backend->count("POST", "finish_sale.php"), 1);
        QVERIFY(m_cart->saleItems().isEmpty());
    }

    // A PIX left on screen whose status the provider never told may be
    // paid: the seller is warned it could not be confirmed, never told it
    // failed, and nothing is finished on a guess.
    void unconfirmedPixIsNotReportedFailed() {
        // The provider answers with the unconfirmed status rather than an approval or nothing.
        fillCart();
        scriptSale();
        m_ui->choice =
            PaymentChoice{{pay(PaymentMethod::MercadoPago, 45.5)}, false, Money::fromCents(4550)};
        m_ui->provider = [](const ProviderRequest&) {
            return ProviderApproval{"555", QString::fromLatin1(ProviderApproval::kUnconfirmed)};
        };
        finish();
        // Exactly one message is shown, a warning. The sale is not finished and the cart is kept
        // for another try.
        QCOMPARE(m_ui->messages.size(), 1);
        QCOMPARE(m_ui->messages.first().first,
                 QStringLiteral("Não foi possível confirmar o pagamento PIX de R$ 45,50: o Mercado "
                                "Pago não respondeu. Se o cliente já pagou, o PIX será encontrado "
                                "ao finalizar de novo; não gere outro."));
        QCOMPARE(m_ui->messages.first().second, Tone::Warning);
        QVERIFY(!m_ui->texts().join(' ').contains(QStringLiteral("falhou")));
        QCOMPARE(m_backend->count("POST", "finish_sale.php"), 0);
        QCOMPARE(m_cart->saleItems().size(), 2);
        QVERIFY(!m_cart->isFinalizingSale());
    }

    // An approved provider payment survives a failed finish: the next
    // attempt sends it again instead of charging the customer twice.
    void approvedPaymentIsKeptAcrossAFailedFinish() {
        // The creation succeeds, but the finish is refused by the backend with a message.
        fillCart();
        scriptSale();
        m_backend->replace(
            "POST", "finish_sale.php",
            FakeReply::json(200, jq("{'success':false,'message':'Estoque insuficiente'}")));
        // A card share of 20.50 and a provider share of 25.00 add up to the 45.50 sale.
        m_ui->choice =
            PaymentChoice{{pay(PaymentMethod::Card, 20.5), pay(PaymentMethod::MercadoPago, 25.0)},
                          true,
                          Money::fromCents(4550)};
        m_ui->provider = [](const ProviderRequest&) { return ProviderApproval{"555", "approved"}; };
        // No copy of the draft was made: the attempt ends once that is read.
        m_backend->on("GET", "list_sales.php",
                      FakeReply::json(200, jq("{'success':true,'data':[]}")));
        finish();
        // The customer has paid: the failure stays until the seller closes
        // it, and says the PIX is kept for this sale, not that it is unpaid.
        const QString kept = QStringLiteral(
            "Erro ao finalizar venda: Estoque insuficiente\n\nO PIX de R$ 25,00 já pago pelo "
            "cliente está guardado: ele será usado ao finalizar esta venda de novo. Não cobre "
            "outra vez.");
        QCOMPARE(m_ui->texts(), QStringList{kept});
        QCOMPARE(m_ui->lasting, QStringList{kept});
        // The provider was asked once, for the 25.00 share.
        QCOMPARE(m_ui->providerRequests.size(), 1);

        // On retry, sale 77 reads as pending and the finish succeeds.
        m_backend->on(
            "GET", "get_sale.php/77",
            FakeReply::json(200, jq("{'success':true,'data':{'id':77,'status':'pending'}}")));
        m_backend->replace("POST", "finish_sale.php",
                           FakeReply::json(200, jq("{'success':true,'data':{}}")));
        finish();
        QCOMPARE(m_ui->providerRequests.size(), 1);  // never asked again
        // The retry's finish body carries the approval id kept from the first attempt.
        QVERIFY(m_backend->last().body.contains(jq("'mercadopago_payment_id':'555'")));
        QVERIFY(m_cart->saleItems().isEmpty());
        // Nothing is left pending in the journal once the sale is finished.
        QVERIFY(m_journal->isEmpty());
    }

    // A finish whose answer was lost after the backend finished the sale: it
    // is read back at once, or, when that read fails too, at the next press;
    // either way it is reported finished and never charged again.
    void finishedSaleWhoseAnswerWasLost_data() {
        // The first row reads the sale back successfully straight away. The second row's first
        // read is cut too, so the outcome is settled on the next finish.
        QTest::addColumn<bool>("readFailsFirst");
        QTest::newRow("read back at once") << false;
        QTest::newRow("read back at the next press") << true;
    }
    void finishedSaleWhoseAnswerWasLost() {
        QFETCH(bool, readFailsFirst);
        fillCart();
        scriptSale();
        // The finish's connection is cut, so the backend's answer never arrives.
        m_backend->replace("POST", "finish_sale.php", FakeReply::closeConnection());
        const FakeReply completed =
            FakeReply::json(200, jq("{'success':true,'data':{'id':77,'status':'completed'}}"));
        m_backend->on("GET", "get_sale.php/77",
                      readFailsFirst ? FakeReply::closeConnection() : completed);
        m_ui->choice =
            PaymentChoice{{pay(PaymentMethod::Card, 45.5)}, false, Money::fromCents(4550)};
        m_backend->on("GET", "list_sales.php",
                      FakeReply::json(200, jq("{'success':true,'data':[]}")));
        finish();
        // The seller is told first that the sale is being checked with the server.
        QCOMPARE(m_ui->texts().first(),
                 QStringLiteral("Confirmando com o servidor se a venda #77 foi finalizada..."));
        if (readFailsFirst) {
            // The lost answer is named in the seller's words: no class name,
            // no transport word glued to a prefix.
            QCOMPARE(m_ui->texts().last(),
                     QStringLiteral("Não foi possível confirmar se a venda #77 foi finalizada "
                                    "(Erro de conexão: a conexão com o servidor foi "
                                    "interrompida). Ao finalizar de novo, ela será conferida "
                                    "antes de qualquer nova cobrança."));
            QCOMPARE(m_ui->messages.last().second, Tone::Warning);
            QCOMPARE(m_cart->currentSaleId(), std::optional<qint64>(77));
            QCOMPARE(m_cart->saleItems().size(), 2);
            QVERIFY(!m_cart->isFinalizingSale());

            // Now the read-back succeeds. Messages are cleared so the last one comes from the
            // retry.
            m_backend->replace("GET", "get_sale.php/77", completed);
            m_ui->messages.clear();
            const int sheets = m_ui->sheetsShown;
            finish();
            // The retry settles the sale from the read-back alone, without opening the CPF sheet
            // again.
            QCOMPARE(m_ui->sheetsShown, sheets);
        }
        // Across both attempts the finish was posted only once.
        QCOMPARE(m_backend->count("POST", "finish_sale.php"), 1);
        QCOMPARE(m_ui->texts().last(), QStringLiteral("Venda finalizada com sucesso!"));
        QVERIFY(m_cart->saleItems().isEmpty());
        QCOMPARE(m_ui->completedData->value(u"sale").value(u"id").toInteger(), 77);
        QVERIFY(m_journal->isEmpty());
    }

    // In the first row nobody is signed in. In the second the creation succeeds but carries no id.
    void failuresKeepTheCart_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<FakeReply>("created");
        QTest::addColumn<QString>("message");
        QTest::newRow("no user") << false
                                 << FakeReply::json(200, jq("{'success':true,'data':{'id':77}}"))
                                 << "Erro ao finalizar venda: Usuário não autenticado";
        QTest::newRow("creation without id")
            << true << FakeReply::json(200, jq("{'success':true,'data':{}}"))
            << "Erro ao finalizar venda: Erro ao criar venda: resposta inválida da "
               "API";
    }
    void failuresKeepTheCart() {
        QFETCH(bool, signedIn);
        QFETCH(FakeReply, created);
        QFETCH(QString, message);
        fillCart();
        // A 5.00 discount brings the final amount to 40.50, which the card share matches.
        m_cart->setDiscount(5);
        if (!signedIn) m_user.reset();
        m_backend->on("POST", "create_sale.php", created);
        // A success without an id may have made a draft: none is pending.
        m_backend->on("GET", "list_sales.php",
                      FakeReply::json(200, jq("{'success':true,'data':[]}")));
        m_ui->choice =
            PaymentChoice{{pay(PaymentMethod::Card, 40.5)}, false, Money::fromCents(4050)};
        // sales_changes::generation() is compared before and after, and a failed sale must leave
        // it unchanged.
        const quint64 salesBefore = sales_changes::generation();
        finish();
        QCOMPARE(sales_changes::generation(), salesBefore);  // no figures to read again
        QCOMPARE(m_ui->texts().last(), message);
        QCOMPARE(m_ui->messages.last().second, Tone::Danger);
        // The cart keeps its items and discount, with no current sale. No finish is sent.
        QCOMPARE(m_cart->saleItems().size(), 2);
        QCOMPARE(m_cart->finalAmount(), 40.5);
        QVERIFY(!m_cart->currentSaleId());
        QVERIFY(!m_cart->isFinalizingSale());
        QCOMPARE(m_backend->count("POST", "finish_sale.php"), 0);
    }

    // Payments that do not add up to the sale to the cent (a split left with
    // something to pay, a PIX already paid with the rest never chosen, more
    // than the sale) finish nothing: no draft, no finish, no PIX.
    void paymentsThatDoNotAddUpFinishNothing_data() {
        // Worked sums: 20.50 + 20.00 = 40.50, 45.49 alone, a 20.00 PIX with nothing else chosen,
        // and 25.00 + 25.00 = 50.00. Each differs from the 45.50 sale.
        QTest::addColumn<QList<ChosenPayment>>("payments");
        QTest::addColumn<QString>("told");
        QTest::newRow("split with R$ 5,00 left")
            << QList<ChosenPayment>{pay(PaymentMethod::Cash, 20.5, 20.5, 0.0),
                                    pay(PaymentMethod::Card, 20.0)}
            << "Os pagamentos somam R$ 40,50, mas a venda é de R$ 45,50.";
        QTest::newRow("a cent short") << QList<ChosenPayment>{pay(PaymentMethod::Card, 45.49)}
                                      << "Os pagamentos somam R$ 45,49, mas a venda é de R$ 45,50.";
        // Builds the payments from one already-approved 20.00 PIX and no further choice.
        QTest::newRow("paid PIX, rest not chosen")
            << SaleCheckout::withApprovedPix({{QStringLiteral("555"), Money::fromCents(2000)}},
                                             std::nullopt, Money::fromCents(4550))
                   .payments
            << "Os pagamentos somam R$ 20,00, mas a venda é de R$ 45,50.";
        QTest::newRow("more than the sale")
            << QList<ChosenPayment>{pay(PaymentMethod::Card, 25.0), pay(PaymentMethod::Pix, 25.0)}
            << "Os pagamentos somam R$ 50,00, mas a venda é de R$ 45,50.";
    }
    void paymentsThatDoNotAddUpFinishNothing() {
        QFETCH(QList<ChosenPayment>, payments);
        QFETCH(QString, told);
        fillCart();
        scriptSale();
        // Multiple mode is flagged whenever more than one payment is listed.
        m_ui->choice = PaymentChoice{payments, payments.size() > 1, Money::fromCents(4550)};
        // The provider would approve anything, yet it must never be asked, because the sum check
        // comes first.
        m_ui->provider = [](const ProviderRequest&) { return ProviderApproval{"901", "approved"}; };
        finish();
        // No request of any kind reaches the backend: no creation, no finish and no cancel.
        QCOMPARE(m_backend->requests().size(), 0);
        QVERIFY(m_ui->providerRequests.isEmpty());
        QCOMPARE(m_ui->messages.size(), 1);
        QVERIFY2(m_ui->messages.first().first.startsWith(told),
                 qPrintable(m_ui->messages.first().first));
        QCOMPARE(m_ui->messages.first().second, Tone::Danger);
        QCOMPARE(m_cart->saleItems().size(), 2);
        QVERIFY(!m_cart->isFinalizingSale());
    }

    // A sale the till kept (the cart's own, or a draft of an earlier cart)
    // whose record cannot be read or makes no sense stops the checkout: the
    // seller is told, and nothing is created, finished or cancelled on a guess.
    void keptSaleThatDoesNotReadStopsTheCheckout_data() {
        // cartsOwn makes draft 78 the cart's current sale. Otherwise it is only a journal draft
        // from an earlier cart.
        QTest::addColumn<bool>("cartsOwn");
        QTest::addColumn<FakeReply>("read");
        const QList<QPair<const char*, FakeReply>> reads{
            {"server error", FakeReply::json(500, jq("{'message':'Erro interno'}"))},
            {"connection cut", FakeReply::closeConnection()},
            {"not JSON", FakeReply::json(200, "<html><body>erro</body></html>")},
            {"no status", FakeReply::json(200, jq("{'success':true,'data':{'id':78}}"))},
            {"unknown status",
             FakeReply::json(200, jq("{'success':true,'data':{'id':78,'status':'estornada'}}"))},
            {"record not an object", FakeReply::json(200, jq("{'success':true,'data':'78'}"))},
        };
        // Each failed read is tried both ways, so the rows cover every reply in both cases.
        for (const auto& [name, reply] : reads) {
            QTest::addRow("cart's own sale, %s", name) << true << reply;
            QTest::addRow("earlier cart's draft, %s", name) << false << reply;
        }
    }
    void keptSaleThatDoesNotReadStopsTheCheckout() {
        QFETCH(bool, cartsOwn);
        QFETCH(FakeReply, read);
        fillCart();
        scriptSale();
        // The journal already holds draft 78, whose read back is scripted to fail.
        m_journal->addDraft(78);
        if (cartsOwn) m_cart->setCurrentSaleId(78);
        m_backend->on("GET", "get_sale.php/78", read);
        m_backend->on("POST", "cancel_sale.php", FakeReply::json(200, jq("{'success':true}")));
        m_ui->choice =
            PaymentChoice{{pay(PaymentMethod::Card, 45.5)}, false, Money::fromCents(4550)};
        finish();
        // The only requests sent are reads of sale 78.
        for (const RecordedRequest& r : m_backend->requests())
            QVERIFY2(r.path.endsWith(QStringLiteral("get_sale.php/78")), qPrintable(r.path));
        // No sheet opens, so the read of the kept sale comes before the CPF sheet.
        QCOMPARE(m_ui->sheetsShown, 0);
        QCOMPARE(m_ui->messages.size(), 1);
        QVERIFY2(m_ui->messages.first().first.startsWith(
                     QStringLiteral("Não foi possível verificar a venda #78 no servidor: ")),
                 qPrintable(m_ui->messages.first().first));
        QVERIFY(m_ui->messages.first().first.endsWith(
            QStringLiteral("Nada foi enviado; tente novamente.")));
        QCOMPARE(m_ui->messages.first().second, Tone::Danger);
        // The draft stays in the journal, and the cart's own sale id is unchanged, for the next
        // attempt.
        QCOMPARE(m_journal->drafts(), QList<qint64>{78});
        QCOMPARE(m_cart->currentSaleId(), cartsOwn ? std::optional<qint64>(78) : std::nullopt);
        QCOMPARE(m_cart->saleItems().size(), 2);
        QVERIFY(!m_cart->isFinalizingSale());
    }

    void unreferencedDraftsAskTheSeller_data() {
        // Zero leaves readBackAnswer empty, which is the safe answer.
        QTest::addColumn<qint64>("answer");  // 0: the safe answer
        QTest::newRow("safe answer") << qint64(0);
        QTest::newRow("the seller picks the second") << qint64(82);
    }
    // A creation kept by an older version carries no reference: two identical
    // drafts (two tills under one login, the same cart) both fit it. The
    // seller is asked; the safe answer takes and cancels neither and keeps
    // the entry, a pick takes that one alone.
    void unreferencedDraftsAskTheSeller() {
        QFETCH(qint64, answer);
        fillCart();
        scriptSale();
        // A creation recorded 10 minutes ago: user 7, 45.50, product 3 × 2 and product 9 × 1.
        const TillJournal::UnknownCreate older{7,
                                               Money::fromCents(4550),
                                               {{3, 2}, {9, 1}},
                                               {},
                                               QDateTime::currentDateTimeUtc().addSecs(-600)};
        m_journal->addUnknownCreate(older);
        // Two drafts that match it, identical except for their id. Quantities and amount come as
        // text, as the backend's list sends them.
        const auto draft = [](int id) {
            return "{'id':" + QByteArray::number(id) +
                   ",'status':'pending','notes':'Rascunho de venda','user_id':7,'final_amount':"
                   "'45.50','created_at':'2026-12-16T05:58:00','items':[{'product_id':3,"
                   "'quantity':'2.000'},{'product_id':9,'quantity':'1.000'}]}";
        };
        m_backend->on("GET", "list_sales.php",
                      FakeReply::json(200, jq("{'success':true,'data':[" + draft(81) + "," +
                                              draft(82) + "]}")));
        m_backend->on("POST", "cancel_sale.php", FakeReply::json(200, jq("{'success':true}")));
        // The picked sale's lines, shown when the seller is asked about it.
        m_backend->on("GET", "get_sale.php/92",
                      FakeReply::json(200, jq("{'success':true,'data':{'id':92,'status':'pending',"
                                              "'final_amount':45.5,'items':["
                                              "{'product_id':3,'product_name':'Caderno',"
                                              "'quantity':2,'unit_price':12.75},"
                                              "{'product_id':9,'product_name':'Caneta',"
                                              "'quantity':1,'unit_price':20}],'payments':[]}}")));
        if (answer) m_ui->readBackAnswer = answer;
        m_ui->choice =
            PaymentChoice{{pay(PaymentMethod::Card, 45.5)}, false, Money::fromCents(4550)};
        finish();
        // The seller is asked once, between both drafts. Each is shown with 45.50 and its creation
        // time as day/month/year hour:minute.
        QCOMPARE(m_ui->readBackAsked.size(), 1);
        const AmbiguousReadBack& asked = m_ui->readBackAsked.first();
        QCOMPARE(asked.kind, AmbiguousReadBack::Kind::Draft);
        QCOMPARE(asked.candidates.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(asked.candidates[i].saleId, qint64(81 + i));
            QCOMPARE(asked.candidates[i].amount.cents(), qint64(4550));
            QCOMPARE(asked.candidates[i].when, QStringLiteral("16/12/2026 05:58"));
        }
        // Neither row cancels either draft.
        QCOMPARE(m_backend->count("POST", "cancel_sale.php"), 0);
        const QList<RecordedRequest> requests = m_backend->requests();
        const auto finished = std::find_if(requests.cbegin(), requests.cend(), [](const auto& r) {
            return r.path.endsWith(QStringLiteral("finish_sale.php"));
        });
        QVERIFY(finished != requests.cend());
        // On a pick, the finish goes to the picked draft 82 without creating a new sale, and the
        // journal entry is cleared.
        if (answer) {
            QCOMPARE(m_backend->count("POST", "create_sale.php"), 0);
            QVERIFY2(finished->body.contains("\"sale_id\":82"), finished->body.constData());
            QVERIFY(m_journal->unknownCreates().isEmpty());
        } else {
            QCOMPARE(m_backend->count("POST", "create_sale.php"), 1);
            QVERIFY2(finished->body.contains("\"sale_id\":77"), finished->body.constData());
            QCOMPARE(m_journal->unknownCreates(), QList<TillJournal::UnknownCreate>{older});
            QVERIFY(!m_journal->drafts().contains(81) && !m_journal->drafts().contains(82));
        }
    }

    void unreferencedCreditSalesAskTheSeller_data() {
        QTest::addColumn<qint64>("answer");  // 0: the safe answer
        QTest::newRow("safe answer") << qint64(0);
        QTest::newRow("the seller picks the second") << qint64(92);
    }
    // A credit sale kept by an older version carries no reference: two
    // identical open sales of the customer both fit it. Neither is taken or
    // cancelled on the safe answer, the entry stays and nothing is sent; a
    // pick takes that one and leaves the other alone.
    void unreferencedCreditSalesAskTheSeller() {
        QFETCH(qint64, answer);
        fillCart();
        // Credit-sale mode for customer 12.
        m_cart->setFiadoMode({{"id", 12}, {"name", "Maria"}}, {{"available", 100.0}});
        // An unconfirmed credit sale for that customer, of 45.50, with its note, recorded 10
        // minutes ago.
        const TillJournal::UnconfirmedCredit older{
            12, Money::fromCents(4550),
            QStringLiteral("Venda fiada criada via app - Cliente: Maria"),
            QDateTime::currentDateTimeUtc().addSecs(-600)};
        m_journal->setUnconfirmedCredit(older);
        // Two open sales of the customer, identical except for their id.
        QList<PendingSale> open;
        for (qint64 id : {91, 92}) {
            PendingSale sale;
            sale.id = id;
            sale.remainingAmount = Money::fromCents(4550);
            sale.saleDate = DateTime::local(2026, 12, 16, 5, 58);
            sale.notes = older.notes;
            open.append(sale);
        }
        m_backend->on("POST", "cancel_sale.php", FakeReply::json(200, jq("{'success':true}")));
        // The picked sale's lines, shown when the seller is asked about it.
        m_backend->on("GET", "get_sale.php/92",
                      FakeReply::json(200, jq("{'success':true,'data':{'id':92,'status':'pending',"
                                              "'final_amount':45.5,'items':["
                                              "{'product_id':3,'product_name':'Caderno',"
                                              "'quantity':2,'unit_price':12.75},"
                                              "{'product_id':9,'product_name':'Caneta',"
                                              "'quantity':1,'unit_price':20}],'payments':[]}}")));
        if (answer) m_ui->readBackAnswer = answer;
        SaleCheckoutContext c = context();
        // The open-sales lookup is replaced by one that returns both sales for any customer.
        c.openCreditSales = [open](qint64) -> QCoro::Task<QList<PendingSale>> { co_return open; };
        // Runs the credit-sale flow directly instead of going through finalize.
        awaitTask(SaleCheckout::handleFiadoSale(c));
        QCOMPARE(m_ui->readBackAsked.size(), 1);
        const AmbiguousReadBack& asked = m_ui->readBackAsked.first();
        QCOMPARE(asked.kind, AmbiguousReadBack::Kind::CreditSale);
        QCOMPARE(asked.candidates.size(), 2);
        QCOMPARE(asked.candidates[1].saleId, qint64(92));
        QCOMPARE(asked.candidates[1].amount.cents(), qint64(4550));
        QCOMPARE(asked.candidates[1].when, QStringLiteral("16/12/2026 05:58"));
        QCOMPARE(m_backend->count("POST", "cancel_sale.php"), 0);
        QCOMPARE(m_backend->count("POST", "create_fiado_sale"), 0);
        // A pick clears the entry, takes sale 92 alone as this till's, shows the completed sheet
        // and clears the cart.
        if (answer) {
            QVERIFY(!m_journal->unconfirmedCredit(12));
            QVERIFY(m_journal->knowsCreditSale(92));
            QVERIFY(!m_journal->knowsCreditSale(91));
            QVERIFY(m_ui->fiadoData);
            QVERIFY(m_cart->saleItems().isEmpty());
        } else {
            const std::optional<TillJournal::UnconfirmedCredit> kept =
                m_journal->unconfirmedCredit(12);
            QVERIFY(kept && kept->sameAttempt(older));
            QVERIFY(!m_journal->knowsCreditSale(91) && !m_journal->knowsCreditSale(92));
            QVERIFY(!m_ui->fiadoData);
            QCOMPARE(m_cart->saleItems().size(), 2);
            QVERIFY(m_cart->isCreditSaleUnconfirmed());
        }
    }

    void unreferencedLateCreditSalesAskTheSeller_data() {
        QTest::addColumn<bool>("resent");    // the seller saved that sale again since
        QTest::addColumn<qint64>("answer");  // 0: the safe answer
        QTest::newRow("not saved again, safe answer") << false << qint64(0);
        QTest::newRow("not saved again, the seller picks one") << false << qint64(92);
        QTest::newRow("saved again, safe answer") << true << qint64(0);
        QTest::newRow("saved again, the seller picks one") << true << qint64(92);
    }
    // A credit sale given up as not recorded by an older version carries no
    // reference: two identical open sales turned up, either may be another
    // till's. The safe answer takes and cancels neither and keeps the entry;
    // a pick settles that one alone (cancelled when saved again since).
    void unreferencedLateCreditSalesAskTheSeller() {
        QFETCH(bool, resent);
        QFETCH(qint64, answer);
        fillCart();
        m_cart->setFiadoMode({{"id", 12}, {"name", "Maria"}}, {{"available", 100.0}});
        const TillJournal::UnconfirmedCredit older{
            12, Money::fromCents(4550),
            QStringLiteral("Venda fiada criada via app - Cliente: Maria"),
            QDateTime::currentDateTimeUtc().addSecs(-3600)};
        m_journal->setUnconfirmedCredit(older);
        // Moves the entry to the given-up list.
        m_journal->giveUpCredit(older);
        // Records that the customer's 45.50 sale was saved again since then.
        if (resent) m_journal->creditResent(12, Money::fromCents(4550));
        QList<PendingSale> open;
        for (qint64 id : {91, 92}) {
            PendingSale sale;
            sale.id = id;
            sale.remainingAmount = Money::fromCents(4550);
            sale.notes = older.notes;
            open.append(sale);
        }
        m_backend->on("POST", "cancel_sale.php", FakeReply::json(200, jq("{'success':true}")));
        m_backend->on("POST", "create_fiado_sale",
                      FakeReply::json(200, jq("{'success':true,'data':{'sale':{'id':95}}}")));
        if (answer) m_ui->readBackAnswer = answer;
        SaleCheckoutContext c = context();
        c.openCreditSales = [open](qint64) -> QCoro::Task<QList<PendingSale>> { co_return open; };
        awaitTask(SaleCheckout::handleFiadoSale(c));
        // The seller may be asked more than once, but always between the same two sales.
        QVERIFY(!m_ui->readBackAsked.isEmpty());
        for (const AmbiguousReadBack& asked : std::as_const(m_ui->readBackAsked)) {
            QCOMPARE(asked.kind, AmbiguousReadBack::Kind::CreditSale);
            QCOMPARE(asked.candidates.size(), 2);
        }
        // Only a pick after a resave cancels anything, and then only the picked sale 92.
        const bool cancels = resent && answer;
        QCOMPARE(m_backend->count("POST", "cancel_sale.php"), cancels ? 1 : 0);
        for (const RecordedRequest& r : m_backend->requests())
            if (r.path.endsWith(QStringLiteral("cancel_sale.php")))
                QVERIFY2(r.body.contains("\"id\":92"), r.body.constData());
        // A pick clears the given-up entry. The safe answer keeps it.
        QCOMPARE(m_journal->givenUpCredits(12).size(), answer ? 0 : 1);
        QVERIFY(!m_journal->knowsCreditSale(91));
        // The picked sale becomes this till's only when it was not saved again since.
        QCOMPARE(m_journal->knowsCreditSale(92), !resent && answer);
        // Not saved again, either may be the cart's purchase: nothing is sent.
        QCOMPARE(m_backend->count("POST", "create_fiado_sale"), resent ? 1 : 0);
    }

    void receiptFailureIsShownAsSuch() {
        fillCart();
        scriptSale();
        // The receipt endpoint refuses with 422 and a message.
        m_backend->on("POST", "send_sale_receipt.php",
                      FakeReply::json(422, jq("{'success':false,'message':'E-mail inválido'}")));
        // With an e-mail but no CPF, a receipt is attempted.
        m_ui->details = CustomerDetails{std::nullopt, QStringLiteral("ana@cliente.com"), true};
        m_ui->choice =
            PaymentChoice{{pay(PaymentMethod::Pix, 45.5)}, false, Money::fromCents(4550)};
        finish();
        QVERIFY(m_ui->receipt);
        // The receipt is polled until it reads Failed, and its message arrives as a warning.
        QTRY_COMPARE_WITH_TIMEOUT(m_ui->receipt->state(), ReceiptDelivery::State::Failed, kHangMs);
        QCOMPARE(m_ui->messages.last(),
                 qMakePair(QStringLiteral("Erro ao enviar comprovante: E-mail inválido"),
                           Tone::Warning));
        // Without a CPF, the creation body has no CPF key at all.
        QVERIFY(!m_backend->requests().at(0).body.contains("customer_cpf"));
    }

    void noReceiptWithoutAddress() {
        fillCart();
        scriptSale();
        // Empty CPF and e-mail texts count as given, but neither is used.
        m_ui->details = CustomerDetails{QString(), QString(), true};
        m_ui->choice =
            PaymentChoice{{pay(PaymentMethod::Pix, 45.5)}, false, Money::fromCents(4550)};
        const quint64 salesBefore = sales_changes::generation();
        finish();
        // The customers section and the dashboard read their figures again when next shown.
        QCOMPARE(sales_changes::generation(), salesBefore + 1);
        // No address means no receipt object and no receipt request.
        QVERIFY(!m_ui->receipt);
        QCOMPARE(m_backend->count("POST", "send_sale_receipt.php"), 0);
        QVERIFY(!m_backend->requests().at(0).body.contains("customer_cpf"));
    }

    // A request whose answer was lost may still arrive for 3 minutes: past
    // the client's 60 s time-out, with room for one still queued.
    void lateGraceDefault() {
        // The context's default grace and the shared constant are both 3 minutes.
        QCOMPARE(SaleCheckoutContext().lateGrace,
                 std::chrono::milliseconds(std::chrono::minutes(3)));
        QCOMPARE(kCheckoutLateGrace, std::chrono::milliseconds(std::chrono::minutes(3)));
        // The context's clock is unset by default.
        QVERIFY(!SaleCheckoutContext().now);
    }

    // A PIX shown and left unpaid is still read at each settlement for a day
    // (its code may still be paid), then forgotten; an hour is not a day.
    void openPixLapsesAfterADay_data() {
        QTest::addColumn<int>("minutesLater");
        QTest::addColumn<bool>("stillWatched");
        QTest::newRow("an hour") << 60 << true;
        QTest::newRow("a minute short of a day") << 24 * 60 - 1 << true;
        QTest::newRow("a day and a minute") << 24 * 60 + 1 << false;
    }
    void openPixLapsesAfterADay() {
        QFETCH(int, minutesLater);
        QFETCH(bool, stillWatched);
        // Fixes the moment the PIX is shown, and the journal's clock reports it when pixShown
        // records it.
        const QDateTime shown(QDate(2026, 12, 16), QTime(9, 0), Qt::UTC);
        m_journal->setClock([shown] { return shown; });
        // Records a 22.50 PIX with its id, code and sale reference.
        m_journal->pixShown(QStringLiteral("501"), QStringLiteral("pix-code"),
                            Money::fromCents(2250), QStringLiteral("venda-1"));
        SaleCheckoutContext c = context();
        // The checkout's clock is moved forward by the row's minutes.
        c.now = [shown, minutesLater] { return shown.addSecs(qint64(minutesLater) * 60); };
        // The provider reports every payment as still pending.
        c.providerPayment = [](QString id) -> QCoro::Task<std::optional<OrderedJson>> {
            co_return OrderedJson::parse(
                QStringLiteral(R"({"id":%1,"status":"pending"})").arg(id).toUtf8());
        };
        const QList<ApprovedPix> approved = awaitTask(SaleCheckout::refreshPix(c));
        QVERIFY(approved.isEmpty());
        // At 23 h 59 min the PIX is still watched. At 24 h 1 min it is dropped.
        QCOMPARE(m_journal->unapprovedPix().size(), stillWatched ? 1 : 0);
    }

    // An approval is this PIX's only for its own id, amount and sale: the
    // provider's record of another share is never claimed as paid.
    void approvalIsClaimedOnlyForItsOwnPix_data() {
        // The PIX is claimed only when the provider's id, amount (to the cent) and external
        // reference all match what was recorded. The other rows each change one of the three.
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("claimed");
        QTest::newRow("its own") << R"({"id":501,"status":"approved","transaction_amount":22.5,)"
                                    R"("external_reference":"venda-1"})"
                                 << true;
        QTest::newRow("a cent less") << R"({"id":501,"status":"approved",)"
                                        R"("transaction_amount":22.49,)"
                                        R"("external_reference":"venda-1"})"
                                     << false;
        QTest::newRow("another sale") << R"({"id":501,"status":"approved",)"
                                         R"("transaction_amount":22.5,)"
                                         R"("external_reference":"venda-2"})"
                                      << false;
        QTest::newRow("another payment") << R"({"id":502,"status":"approved",)"
                                            R"("transaction_amount":22.5,)"
                                            R"("external_reference":"venda-1"})"
                                         << false;
    }
    void approvalIsClaimedOnlyForItsOwnPix() {
        QFETCH(QString, record);
        QFETCH(bool, claimed);
        m_journal->pixShown(QStringLiteral("501"), QStringLiteral("pix-code"),
                            Money::fromCents(2250), QStringLiteral("venda-1"));
        SaleCheckoutContext c = context();
        c.providerPayment = [record](QString) -> QCoro::Task<std::optional<OrderedJson>> {
            co_return OrderedJson::parse(record.toUtf8());
        };
        const QList<ApprovedPix> approved = awaitTask(SaleCheckout::refreshPix(c));
        QCOMPARE(approved.size(), claimed ? 1 : 0);
        QCOMPARE(m_journal->approvedPix().size(), claimed ? 1 : 0);
        // The claimed amount is the recorded 22.50.
        if (claimed) QCOMPARE(approved.first().amount.toDouble(), 22.5);
        // Not claimed is not forgotten: the PIX is still watched.
        QCOMPARE(m_journal->unapprovedPix().size(), claimed ? 0 : 1);
    }

    void fiadoBody_data() {
        QTest::addColumn<QVariantMap>("customer");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QString>("note");
        QTest::newRow("full customer")
            << QVariantMap{{"id", 12}, {"name", "Maria"}, {"document", "123.456.789-09"}}
            << jq("{'customer_id':12,'customer_cpf':'123.456.789-09',") << "Maria";
        QTest::newRow("id as text, no document, no name")
            << QVariantMap{{"id", "12"}} << jq("{'customer_id':12,'customer_cpf':'',") << "Cliente";
    }
    void fiadoBody() {
        QFETCH(QVariantMap, customer);
        QFETCH(QByteArray, head);
        QFETCH(QString, note);
        fillCart();
        m_cart->setDiscount(5);
        m_cart->setAdditionalAmount(2);
        // 45.50 − 5.00 + 2.00 = 42.50, so the credit covers the sale exactly.
        m_cart->setFiadoMode(customer, {{"available", 42.5}});  // exactly the final amount
        m_backend->on(
            "POST", "create_fiado_sale",
            FakeReply::json(200, jq("{'success':true,'data':{'sale':{'customer_name':'Maria','"
                                    "final_amount':'42.50'},"
                                    "'customer_credit':{'available_credit':0}},'message':'ok'}")));
        const quint64 salesBefore = sales_changes::generation();
        finish();
        QCOMPARE(sales_changes::generation(), salesBefore + 1);
        QCOMPARE(m_backend->requests().size(), 1);
        // The fixed note, then this attempt's reference: the read-back of a
        // lost answer knows this till's sale by it.
        const QByteArray fixed =
            head +
            jq("'items':[{'product_id':3,'quantity':2.0,'unit_price':12.75},{'product_id':"
               "9,'quantity':1.0,'unit_price':20.0}],"
               "'total_amount':45.5,'discount_amount':5.0,'additional_amount':2.0,'notes':"
               "'Venda fiada criada via app - Cliente: ") +
            note.toUtf8();
        const QByteArray body = m_backend->last().body;
        QVERIFY2(body.startsWith(fixed), body.constData());
        // After the fixed part, the note ends with " (ref. " and twelve lowercase hex digits, then
        // the body closes.
        QVERIFY2(QRegularExpression(QStringLiteral("^ \\(ref\\. [0-9a-f]{12}\\)\"\\}$"))
                     .match(QString::fromUtf8(body.mid(fixed.size())))
                     .hasMatch(),
                 body.constData());
        QCOMPARE(m_ui->texts(), QStringList{"Venda fiada salva com sucesso!"});
        QVERIFY(m_ui->fiadoData);
        // Success leaves credit-sale mode, clears the cart and reloads products once.
        QVERIFY(!m_cart->isFiadoMode());
        QVERIFY(m_cart->saleItems().isEmpty());
        QCOMPARE(m_reloads, 1);
    }

    // 5,36 + 2 x 6,94 is 19,24 to the cent: a credit of 19,24 covers it.
    void creditSaleEqualToTheCreditToTheCent() {
        // 5.36 + 2 × 6.94 = 19.24, exactly the customer's credit, so the sale is saved rather than
        // refused.
        m_cart->addItem(
            SaleItem{.productId = 3, .productName = "Caderno", .unitPrice = 5.36, .quantity = 1});
        m_cart->addItem(
            SaleItem{.productId = 9, .productName = "Caneta", .unitPrice = 6.94, .quantity = 2});
        m_cart->setFiadoMode({{"id", 12}, {"name", "Maria"}}, {{"available", 19.24}});
        m_backend->on("POST", "create_fiado_sale",
                      FakeReply::json(200, jq("{'success':true,'data':{'sale':{'id':5}}}")));
        finish();
        QCOMPARE(m_backend->count("POST", "create_fiado_sale"), 1);
        QCOMPARE(m_ui->texts(), QStringList{"Venda fiada salva com sucesso!"});
    }

    void fiadoRefusals_data() {
        QTest::addColumn<QVariantMap>("credit");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("message");
        // 45.50 against 45.49 is refused by one cent. A credit map without 'available' counts as
        // 0.00 available. Amounts in these messages use a point.
        QTest::newRow("one cent above")
            << QVariantMap{{"available", 45.49}} << true
            << "Valor da venda (R$ 45.50) excede o crédito disponível (R$ 45.49)";
        QTest::newRow("no available credit")
            << QVariantMap{{"credit_limit", 100}} << true
            << "Valor da venda (R$ 45.50) excede o crédito disponível (R$ 0.00)";
        QTest::newRow("nobody signed in")
            << QVariantMap{{"available", 100}} << false << "Usuário não autenticado";
    }
    void fiadoRefusals() {
        QFETCH(QVariantMap, credit);
        QFETCH(bool, signedIn);
        QFETCH(QString, message);
        fillCart();
        m_cart->setFiadoMode({{"id", 12}}, credit);
        if (!signedIn) m_user.reset();
        finish();
        QCOMPARE(m_ui->texts(), QStringList{message});
        QCOMPARE(m_backend->requests().size(), 0);
        // Each refusal sends nothing and keeps credit-sale mode and the items.
        QVERIFY(m_cart->isFiadoMode());
        QCOMPARE(m_cart->saleItems().size(), 2);
    }

    void fiadoFailureKeepsCreditMode() {
        fillCart();
        m_cart->setFiadoMode({{"id", 12}, {"name", "Maria"}}, {{"available", 100.0}});
        m_backend->on(
            "POST", "create_fiado_sale",
            FakeReply::json(200, jq("{'success':false,'message':'Crédito insuficiente'}")));
        finish();
        // The backend's refusal text is shown after the fixed prefix. Credit-sale mode stays on
        // and no products are reloaded.
        QCOMPARE(m_ui->texts(), QStringList{"Erro ao salvar venda fiada: Crédito insuficiente"});
        QVERIFY(m_cart->isFiadoMode());
        QVERIFY(!m_cart->isFinalizingSale());
        QCOMPARE(m_reloads, 0);
    }

    // A screen that goes away mid-finish: the sale still completes, nothing is shown.
    void screenGoneStillClears() {
        fillCart();
        scriptSale();
        m_ui->choice =
            PaymentChoice{{pay(PaymentMethod::Card, 45.5)}, false, Money::fromCents(4550)};
        // The task is created first, and the UI is deleted before it is awaited.
        auto task = SaleCheckout::finalizeSale(context());
        delete m_ui;
        m_ui = nullptr;
        awaitTask(std::move(task));
        // Even with the screen gone, the cart is cleared and products reload.
        QVERIFY(m_cart->saleItems().isEmpty());
        QCOMPARE(m_reloads, 1);
        // A new UI is created so cleanup has one to delete.
        m_ui = new ScriptedUi;
    }
};

QTEST_GUILESS_MAIN(TestSaleCheckout)
#include "tst_sale_checkout.moc"
