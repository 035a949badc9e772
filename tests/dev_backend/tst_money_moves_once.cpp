// Money moves once when an answer goes missing after the backend did the
// work: the checkout against the real stand-in backend and payment provider,
// each case faulting the one request it is about.
#include <QTest>

#include "await_task.h"
#include "providers/sale_settlement.h"
#include "till_backend.h"

using namespace till;

Q_DECLARE_METATYPE(till::Fault)

class TestMoneyMovesOnce : public QObject {
    Q_OBJECT

    std::unique_ptr<Backend> m_backend;
    std::unique_ptr<SalesProvider> m_cart;
    std::unique_ptr<TillSeller> m_ui;
    std::unique_ptr<TillJournal> m_journal;
    std::unique_ptr<QTemporaryDir> m_dir;
    FaultPlan m_faults;
    QSet<qint64> m_before;

    SaleCheckoutContext context() {
        return contextFor(*m_cart, *m_ui, m_journal.get(), m_backend->userId);
    }
    void press() { awaitTask(SaleCheckout::finalizeSale(context())); }
    void fill(double quantity = 2) {
        m_cart->addItem(m_backend->item(m_backend->products.at(0), quantity));
        m_cart->addItem(m_backend->item(m_backend->products.at(1), 1));
    }
    QList<const devbackend::Sale*> completed() {
        return m_backend->sales(m_before, QStringLiteral("completed"), false);
    }
    QList<const devbackend::Sale*> pending() {
        return m_backend->sales(m_before, QStringLiteral("pending"), false);
    }
    QList<const devbackend::Sale*> credit() {
        return m_backend->sales(m_before, QStringLiteral("completed"), true);
    }
    // The program dies and starts again: only the journal's file remains.
    void restart() {
        m_cart = std::make_unique<SalesProvider>();
        m_ui = std::make_unique<TillSeller>(m_backend->server);
        m_journal = std::make_unique<TillJournal>(m_journal->filePath());
    }

private slots:
    void init() {
        clockShift() = std::chrono::milliseconds(0);
        m_backend = std::make_unique<Backend>();
        QVERIFY(m_backend->start());
        m_faults = {};
        m_faults.install(m_backend->server);
        m_before = m_backend->saleIds();
        m_dir = std::make_unique<QTemporaryDir>();
        m_cart = std::make_unique<SalesProvider>();
        m_ui = std::make_unique<TillSeller>(m_backend->server);
        m_journal = std::make_unique<TillJournal>(m_dir->filePath(QStringLiteral("caixa.json")));
    }
    void cleanup() {
        m_backend->server.setFaultSwitch({});
        m_ui.reset();
        m_cart.reset();
        m_journal.reset();
        m_backend.reset();
    }

    void lostFinishIsReadBack_data() {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("dropped") << Fault::DropAfterHandling;
        QTest::newRow("500") << Fault::ServerError;
        QTest::newRow("cut") << Fault::CutBody;
        QTest::newRow("past the time-out") << Fault::NeverAnswer;
    }
    // The finish is carried out and its answer lost: the seller hears it is
    // finished, at once, and the cart is free for the next customer.
    void lostFinishIsReadBack() {
        QFETCH(Fault, fault);
        fill();
        m_faults.add("POST", "finish_sale.php", fault);
        press();
        QCOMPARE(completed().size(), 1);
        QVERIFY(m_ui->toldFinished.contains(completed().first()->id));
        QVERIFY(m_ui->told(QStringLiteral("Venda finalizada com sucesso!")));
        QVERIFY(m_cart->saleItems().isEmpty());
        QVERIFY(m_journal->isEmpty());
    }

    void cartChangedAfterALostFinish_data() {
        QTest::addColumn<bool>("samePurchase");
        QTest::newRow("the same purchase (the safe answer)") << true;
        QTest::newRow("another purchase") << false;
    }
    // The finish is carried out, its answer and the read-back are lost, and
    // the seller adds a unit: the next press shows the finished sale (number,
    // amount, lines) beside the cart and asks before anything is charged.
    // The safe answer clears the cart; only "another purchase" sells it.
    void cartChangedAfterALostFinish() {
        QFETCH(bool, samePurchase);
        fill();
        m_faults.add("POST", "finish_sale.php", Fault::DropAfterHandling);
        m_faults.add("GET", "/get_sale.php/", Fault::Refuse, 1000);
        press();
        QCOMPARE(completed().size(), 1);
        const devbackend::Sale first = *completed().first();
        QCOMPARE(m_cart->currentSaleId(), std::optional<qint64>(first.id));
        m_faults.rules.clear();

        m_cart->addItem(m_backend->item(m_backend->products.at(0), 1));
        m_ui->messages.clear();
        m_ui->samePurchase = samePurchase;
        press();
        const QString told = QStringLiteral("A venda #%1 (%2) já havia sido finalizada.")
                                 .arg(first.id)
                                 .arg(QString(QStringLiteral("R$ %1"))
                                          .arg(first.finalAmount, 0, 'f', 2)
                                          .replace('.', ','));
        QVERIFY2(m_ui->told(told), qPrintable(m_ui->messages.join(" | ")));
        QCOMPARE(m_ui->askedSame.size(), 1);
        const FinishedSaleSummary asked = m_ui->askedSame.first();
        QCOMPARE(asked.saleId, first.id);
        QCOMPARE(asked.finalAmount.cents(), money::toCents(first.finalAmount));
        QCOMPARE(asked.lines.size(), 2);
        QVERIFY(asked.lines.first().startsWith(QStringLiteral("2 × ")));
        QCOMPARE(asked.cartLines.first(), QStringLiteral("3 × ") + first.items.first().productName);
        QCOMPARE(completed().size(), samePurchase ? 1 : 2);
        QCOMPARE(m_backend->server.state().sales[first.id].payments.size(), first.payments.size());
        QVERIFY(m_cart->saleItems().isEmpty());
        QCOMPARE(pending().size(), 0);
        QVERIFY(m_journal->isEmpty());
    }

    // The program dies after finish_sale.php was sent (answer and read-back
    // lost); restarted, the seller rings the same cart: the finished sale is
    // shown and, on the safe answer, nothing is charged again.
    void killAfterTheFinishWasSent() {
        fill();
        // Paid by PIX: the finished sale carries it, so it is never offered again.
        m_ui->methods = {PaymentMethod::MercadoPago};
        m_faults.add("POST", "finish_sale.php", Fault::DropAfterHandling);
        m_faults.add("GET", "/get_sale.php/", Fault::Refuse, 1000);
        press();
        QCOMPARE(completed().size(), 1);
        m_faults.rules.clear();

        restart();
        fill();
        press();
        QCOMPARE(m_ui->askedSame.size(), 1);
        QCOMPARE(m_ui->askedSame.first().saleId, completed().first()->id);
        QCOMPARE(completed().size(), 1);
        QVERIFY(m_cart->saleItems().isEmpty());
        QVERIFY(m_journal->isEmpty());
    }

    void deadDraftDoesNotBlockTheCart_data() {
        QTest::addColumn<bool>("removed");
        QTest::addColumn<QString>("message");
        QTest::newRow("cancelled in the history")
            << false
            << "A venda #%1 foi cancelada; o carrinho será registrado como uma nova venda.";
        QTest::newRow("gone")
            << true
            << "A venda #%1 não existe mais; o carrinho será registrado como uma nova venda.";
    }
    void deadDraftDoesNotBlockTheCart() {
        QFETCH(bool, removed);
        QFETCH(QString, message);
        fill();
        m_ui->methods = {PaymentMethod::MercadoPago};
        m_ui->customerPays = [] { return false; };
        press();  // the customer walks away: the draft stays with the cart
        const std::optional<qint64> draft = m_cart->currentSaleId();
        QVERIFY(draft);
        if (removed)
            m_backend->server.state().sales.remove(*draft);
        else
            m_backend->server.state().sales[*draft].status = QStringLiteral("cancelled");

        m_ui->methods = {PaymentMethod::Card};
        m_ui->messages.clear();
        press();
        QVERIFY2(m_ui->told(message.arg(*draft)), qPrintable(m_ui->messages.join(" | ")));
        QCOMPARE(completed().size(), 1);
        QVERIFY(m_cart->saleItems().isEmpty());
    }

    void draftsDoNotPileUp_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("readFailsFirst");
        for (const auto& [name, fault] :
             {std::pair{"dropped", Fault::DropAfterHandling}, std::pair{"500", Fault::ServerError},
              std::pair{"cut", Fault::CutBody}}) {
            QTest::addRow("%s, found at once", name) << fault << false;
            QTest::addRow("%s, found at the next press", name) << fault << true;
        }
    }
    // A creation whose answer is lost made a draft: it is found and finished,
    // never left pending beside a second one.
    void draftsDoNotPileUp() {
        QFETCH(Fault, fault);
        QFETCH(bool, readFailsFirst);
        fill();
        m_faults.add("POST", "create_sale.php", fault);
        if (readFailsFirst) m_faults.add("GET", "list_sales.php", Fault::Refuse, 1000);
        int creations = 0;
        const QSet<qint64> before = m_backend->saleIds();
        press();
        if (readFailsFirst) {
            QVERIFY(m_ui->told(QStringLiteral("Não foi possível confirmar se a venda foi criada")));
            QCOMPARE(m_cart->saleItems().size(), 2);
            m_faults.rules.clear();
            press();
        }
        for (const devbackend::Sale& s : m_backend->server.state().sales)
            creations += before.contains(s.id) ? 0 : 1;
        QCOMPARE(creations, 1);
        QCOMPARE(completed().size(), 1);
        QCOMPARE(pending().size(), 0);
        QVERIFY(m_cart->saleItems().isEmpty());
        QVERIFY(m_journal->isEmpty());
    }

    void creditSaleSavedOnce_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("readFailsFirst");
        QTest::newRow("500, found at once") << Fault::ServerError << false;
        QTest::newRow("dropped, found at once") << Fault::DropAfterHandling << false;
        QTest::newRow("past the time-out, found at once") << Fault::NeverAnswer << false;
        QTest::newRow("500, found at the next press") << Fault::ServerError << true;
        QTest::newRow("refused before it was handled") << Fault::Refuse << false;
    }
    void creditSaleSavedOnce() {
        QFETCH(Fault, fault);
        QFETCH(bool, readFailsFirst);
        fill();
        m_cart->setFiadoMode({{"id", m_backend->customerId}, {"name", m_backend->customerName}},
                             {{"available", 1'000'000.0}});
        m_faults.add("POST", "create_fiado_sale", fault);
        if (readFailsFirst) m_faults.add("GET", "customer_credit", Fault::Refuse, 1000);
        press();
        if (readFailsFirst) {
            QVERIFY(m_ui->told(
                QStringLiteral("Não foi possível confirmar se a venda fiada foi registrada")));
            QVERIFY(m_cart->isCreditSaleUnconfirmed());
            QVERIFY(m_cart->isFiadoMode());
            QCOMPARE(credit().size(), 1);
            m_faults.rules.clear();
            press();  // only reads
        }
        if (fault == Fault::Refuse) {
            // One read that finds nothing is not final: the seller is not
            // invited to send it again until a read past the grace.
            QCOMPARE(credit().size(), 0);
            QVERIFY(m_cart->isFiadoMode());
            QVERIFY(!m_ui->told(QStringLiteral("A venda fiada não foi registrada")));
            press();
            QVERIFY(!m_ui->told(QStringLiteral("A venda fiada anterior não foi registrada")));
            QCOMPARE(credit().size(), 0);
            clockShift() += kCheckoutLateGrace;
            press();
            QVERIFY(m_ui->told(QStringLiteral("A venda fiada anterior não foi registrada")));
            QCOMPARE(credit().size(), 0);
            press();
        }
        QCOMPARE(credit().size(), 1);
        QVERIFY(m_ui->told(QStringLiteral("Venda fiada salva com sucesso!")));
        QCOMPARE(m_ui->fiadoDialogs, 1);
        QVERIFY(!m_cart->isFiadoMode());
        QVERIFY(!m_cart->isCreditSaleUnconfirmed());
        // A second credit sale of the same amount is not taken for the first.
        fill();
        m_cart->setFiadoMode({{"id", m_backend->customerId}, {"name", m_backend->customerName}},
                             {{"available", 1'000'000.0}});
        m_faults.add("POST", "create_fiado_sale", Fault::Refuse, 1000);
        press();
        QCOMPARE(credit().size(), 1);
        QVERIFY(m_cart->isFiadoMode());
    }

    void lateCreditSaleIsNotSentAgain_data() {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("held past the read-back") << Fault::HeldLate;
        QTest::newRow("delivered twice") << Fault::DeliveredTwice;
    }
    // The credit sale reaches the backend after the read-back (or twice):
    // the seller is never invited to send it again on one read, and the
    // sale is recorded once.
    void lateCreditSaleIsNotSentAgain() {
        QFETCH(Fault, fault);
        fill();
        m_cart->setFiadoMode({{"id", m_backend->customerId}, {"name", m_backend->customerName}},
                             {{"available", 1'000'000.0}});
        m_backend->server.setHeldDelay(QStringLiteral("create_fiado_sale"), int(kWait.count()) * 3);
        m_faults.add("POST", "create_fiado_sale", fault);
        press();
        if (fault == Fault::HeldLate) {
            QVERIFY2(m_ui->told(QStringLiteral("A venda fiada ainda não apareceu no servidor")),
                     qPrintable(m_ui->messages.join(" | ")));
            QVERIFY(!m_ui->told(QStringLiteral("A venda fiada não foi registrada")));
            QVERIFY(m_cart->isFiadoMode());
            QTRY_COMPARE_WITH_TIMEOUT(m_backend->server.heldRequests(), 0, 5000);
            QCOMPARE(credit().size(), 1);
            press();  // only reads
        } else {
            QVERIFY2(m_ui->told(QStringLiteral("A venda fiada foi registrada duas vezes")),
                     qPrintable(m_ui->messages.join(" | ")));
        }
        QCOMPARE(credit().size(), 1);
        QVERIFY(m_ui->told(QStringLiteral("Venda fiada salva com sucesso!")));
        QVERIFY(!m_cart->isFiadoMode());
    }

    void creditSaleTurningUpAfterItWasGivenUp_data() {
        QTest::addColumn<bool>("savedAgain");
        QTest::newRow("saved again meanwhile") << true;
        QTest::newRow("never saved again") << false;
    }
    // A credit sale read past the grace and not found is told "not
    // recorded"; its request reaches the backend later still. When the
    // seller had saved it again, the late one is a second debt: the next
    // read of the account cancels it and tells the seller. When not, it is
    // the purchase's only record: it stays, the cart is not sent again, and
    // the seller is asked whether the cart is that purchase.
    void creditSaleTurningUpAfterItWasGivenUp() {
        QFETCH(bool, savedAgain);
        auto creditCart = [this] {
            fill();
            m_cart->setFiadoMode({{"id", m_backend->customerId}, {"name", m_backend->customerName}},
                                 {{"available", 1'000'000.0}});
        };
        creditCart();
        m_backend->server.setHeldDelay(QStringLiteral("create_fiado_sale"),
                                       int(kWait.count()) * 10);
        m_faults.add("POST", "create_fiado_sale", Fault::HeldLate);
        press();
        QVERIFY(m_ui->told(QStringLiteral("A venda fiada ainda não apareceu no servidor")));
        clockShift() += kCheckoutLateGrace;
        press();
        QVERIFY2(m_ui->told(QStringLiteral("A venda fiada anterior não foi registrada")),
                 qPrintable(m_ui->messages.join(" | ")));
        QCOMPARE(credit().size(), 0);
        if (savedAgain) {
            press();
            QVERIFY2(m_ui->told(QStringLiteral("Venda fiada salva com sucesso!")),
                     qPrintable(m_ui->messages.join(" | ")));
            QCOMPARE(credit().size(), 1);
            creditCart();
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->server.heldRequests(), 0, 10000);
        QCOMPARE(credit().size(), savedAgain ? 2 : 1);
        const qint64 late = credit().last()->id;

        m_ui->messages.clear();
        press();
        const QList<const devbackend::Sale*> cancelled =
            m_backend->sales(m_before, QStringLiteral("cancelled"), true);
        if (savedAgain) {
            QCOMPARE(cancelled.size(), 1);
            QCOMPARE(cancelled.first()->id, late);
            QVERIFY2(m_ui->told(QStringLiteral("A venda fiada de ")) &&
                         m_ui->messages.first().contains(
                             QStringLiteral("(#%1) e foi cancelada: ela já havia sido salva de "
                                            "novo.")
                                 .arg(late)),
                     qPrintable(m_ui->messages.join(" | ")));
            // The cart of this press is a sale of its own.
            QCOMPARE(credit().size(), 2);
            QVERIFY(!m_cart->isFiadoMode());
        } else {
            QCOMPARE(cancelled.size(), 0);
            QCOMPARE(m_ui->messages.first(),
                     QStringLiteral("A venda fiada de %1 dada como não registrada "
                                    "chegou ao servidor depois (#%2) e está na conta "
                                    "do cliente. Não a salve de novo.")
                         .arg(money::formatCurrency(credit().first()->finalAmount))
                         .arg(late));
            // The cart may be that purchase: the seller is asked, and the
            // safe answer saves nothing more and clears it.
            QCOMPARE(m_ui->askedSame.size(), 1);
            QCOMPARE(m_ui->askedSame.first().saleId, late);
            QCOMPARE(m_ui->askedSame.first().fit, FinishedSaleSummary::Fit::Same);
            QCOMPARE(credit().size(), 1);
            QVERIFY(!m_cart->isFiadoMode());
        }
        QVERIFY(m_journal->givenUpCredits(m_backend->customerId).isEmpty());
    }

    // A creation that reaches the backend after the read-back leaves a draft
    // that the next settlement finds by this attempt's reference: the same
    // cart finishes it; a changed cart cancels it. No draft is left pending.
    void lateDraftIsSettled_data() {
        QTest::addColumn<bool>("cartChanged");
        QTest::newRow("same cart") << false;
        QTest::newRow("cart changed") << true;
    }
    void lateDraftIsSettled() {
        QFETCH(bool, cartChanged);
        fill();
        m_backend->server.setHeldDelay(QStringLiteral("create_sale.php"), int(kWait.count()) * 3);
        m_faults.add("POST", "create_sale.php", Fault::HeldLate);
        press();
        QVERIFY(!m_cart->saleItems().isEmpty());
        QCOMPARE(m_journal->unknownCreates().size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->server.heldRequests(), 0, 5000);
        QCOMPARE(pending().size(), 1);
        const qint64 late = pending().first()->id;
        if (cartChanged) m_cart->addItem(m_backend->item(m_backend->products.at(2), 1));
        press();
        QCOMPARE(completed().size(), 1);
        QCOMPARE(completed().first()->id == late, !cartChanged);
        QCOMPARE(pending().size(), 0);
        QVERIFY(m_journal->isEmpty());
    }

    void draftMadeTwiceIsCancelled_data() {
        QTest::addColumn<bool>("finishFails");
        QTest::newRow("sale finished") << false;
        QTest::newRow("finish refused") << true;
    }
    // create_sale.php delivered twice, its first answer received: the copy
    // carries this attempt's reference and is cancelled in the same press,
    // whether the finish goes through or not, and the seller is told.
    void draftMadeTwiceIsCancelled() {
        QFETCH(bool, finishFails);
        fill();
        m_ui->methods = {PaymentMethod::Card};
        m_faults.add("POST", "create_sale.php", Fault::DeliveredTwice);
        if (finishFails) m_faults.add("POST", "finish_sale.php", Fault::Refuse, 1000);
        press();
        const QList<const devbackend::Sale*> cancelled =
            m_backend->sales(m_before, QStringLiteral("cancelled"), false);
        QCOMPARE(cancelled.size(), 1);
        QCOMPARE(pending().size(), finishFails ? 1 : 0);
        QCOMPARE(completed().size(), finishFails ? 0 : 1);
        QVERIFY2(m_ui->told(QStringLiteral("A venda #%1 foi registrada duas vezes pelo servidor; "
                                           "a cópia #%2 (rascunho, sem pagamento) foi cancelada.")
                                .arg((finishFails ? pending() : completed()).first()->id)
                                .arg(cancelled.first()->id)),
                 qPrintable(m_ui->messages.join(" | ")));
        if (finishFails) {
            m_faults.rules.clear();
            press();
            QCOMPARE(completed().size(), 1);
            QCOMPARE(pending().size(), 0);
        }
        QCOMPARE(m_backend->sales(m_before, QStringLiteral("cancelled"), false).size(), 1);
        QVERIFY(m_journal->isEmpty());
    }

    // Two tills under one login with identical carts: a lost request on one
    // never takes the other's draft or credit sale as its own.
    void anotherTillsIdenticalSaleIsNotTaken_data() {
        QTest::addColumn<bool>("credit");
        QTest::newRow("draft") << false;
        QTest::newRow("credit sale") << true;
    }
    void anotherTillsIdenticalSaleIsNotTaken() {
        QFETCH(bool, credit);
        // Till B: the same login, the same cart, its own journal.
        SalesProvider cartB;
        TillSeller uiB(m_backend->server);
        TillJournal journalB(m_dir->filePath(QStringLiteral("caixa-b.json")));
        auto fillB = [&] {
            cartB.addItem(m_backend->item(m_backend->products.at(0), 2));
            cartB.addItem(m_backend->item(m_backend->products.at(1), 1));
            if (credit)
                cartB.setFiadoMode(
                    {{"id", m_backend->customerId}, {"name", m_backend->customerName}},
                    {{"available", 1'000'000.0}});
        };
        fillB();
        if (!credit) {
            uiB.methods = {PaymentMethod::MercadoPago};
            uiB.customerPays = [] { return false; };  // B's draft stays open
        }
        awaitTask(SaleCheckout::finalizeSale(contextFor(cartB, uiB, &journalB, m_backend->userId)));
        const int before = int((credit ? this->credit() : pending()).size());
        QCOMPARE(before, 1);

        // Till A: the same cart; its request never reaches the backend.
        fill();
        if (credit)
            m_cart->setFiadoMode({{"id", m_backend->customerId}, {"name", m_backend->customerName}},
                                 {{"available", 1'000'000.0}});
        m_faults.add("POST", credit ? "create_fiado_sale" : "create_sale.php", Fault::Refuse);
        press();
        QVERIFY(!m_ui->told(QStringLiteral("Venda fiada salva com sucesso!")));
        QVERIFY(!m_cart->saleItems().isEmpty());
        QCOMPARE(completed().size(), 0);
        if (credit) {
            QVERIFY(m_cart->isFiadoMode());
            QCOMPARE(this->credit().size(), 1);
        } else {
            QVERIFY(!m_cart->currentSaleId());
            QCOMPARE(journalB.drafts().size(), 1);
            QCOMPARE(m_backend->server.state().sales[journalB.drafts().first()].status,
                     QStringLiteral("pending"));
        }
    }

    // The drafts a lost creation made are those carrying its reference, of
    // its amount and lines, on any page of the listing, oldest first: never
    // another attempt's twin, never one of another amount.
    void draftsOfTheAttemptOnly() {
        fill();
        TillJournal::UnknownCreate create = SaleSettlement::fingerprint(*m_cart, m_backend->userId);
        create.reference = QStringLiteral("0123456789ab");
        auto draft = [&](const QString& reference) {
            OrderedJson body = m_cart->getSaleData(m_backend->userId);
            body.insert(QStringLiteral("notes"), SaleSettlement::draftNotes(reference));
            return awaitTask(ApiService::createSale(body));
        };
        const qint64 ours = draft(create.reference);
        const qint64 otherAmount = draft(create.reference);
        m_backend->server.state().sales[otherAmount].finalAmount += 0.01;
        for (int i = 0; i < 25; ++i) draft(QStringLiteral("ba%1").arg(i, 10, 10, QLatin1Char('0')));
        const qint64 twin = draft(create.reference);  // delivered twice
        const QList<qint64> found = awaitTask(SaleSettlement::findDrafts(create, {}));
        QCOMPARE(found, (QList<qint64>{ours, twin}));
        QCOMPARE(awaitTask(SaleSettlement::findDrafts(create, {ours})), QList<qint64>{twin});
    }

    void creditSaleIsKnownByItsReferenceAlone_data() {
        QTest::addColumn<qint64>("centsOff");
        QTest::newRow("the same amount") << qint64(0);
        QTest::newRow("a cent more") << qint64(1);
        QTest::newRow("a cent less") << qint64(-1);
    }
    // A credit sale whose answer was lost is known by the attempt's reference
    // in its note alone: what it now owes (paid in part at another till, say)
    // says nothing of whose it is, and no other attempt carries that note.
    // Found, the cart is asked about and nothing is saved twice.
    void creditSaleIsKnownByItsReferenceAlone() {
        QFETCH(qint64, centsOff);
        fill();
        m_cart->setFiadoMode({{"id", m_backend->customerId}, {"name", m_backend->customerName}},
                             {{"available", 1'000'000.0}});
        m_faults.add("POST", "create_fiado_sale", Fault::Refuse);
        press();
        const std::optional<TillJournal::UnconfirmedCredit> sent =
            m_journal->unconfirmedCredit(m_backend->customerId);
        QVERIFY(sent);
        // The same note, as the backend holds it, on a sale of this amount or another.
        m_faults.rules.clear();
        OrderedJson items = SaleCheckout::fiadoItems(*m_cart);
        const Money off = Money::fromCents(centsOff);
        awaitTask(ApiService::createFiadoSale(m_backend->customerId, QString(), items,
                                              m_cart->totalMoney(), std::max(Money(), -off),
                                              std::max(Money(), off), sent->notes));
        m_ui->messages.clear();
        press();
        QVERIFY2(m_ui->told(QStringLiteral("Venda fiada salva com sucesso!")),
                 qPrintable(m_ui->messages.join(" | ")));
        QVERIFY(!m_cart->isFiadoMode());
        QCOMPARE(credit().size(), 1);
    }

    void approvedPixIsOfferedAgain_data() {
        QTest::addColumn<bool>("cartChanged");
        QTest::addColumn<bool>("sellerTakesIt");
        QTest::newRow("other split") << false << true;
        QTest::newRow("cart changed") << true << true;
        QTest::newRow("seller takes cash instead") << false << false;
    }
    // A PIX approved in an attempt whose finish then failed is offered at the
    // next payment sheet, whatever changed; never paid twice, never lost.
    void approvedPixIsOfferedAgain() {
        QFETCH(bool, cartChanged);
        QFETCH(bool, sellerTakesIt);
        fill();
        m_ui->methods = {PaymentMethod::MercadoPago};
        m_faults.add("POST", "finish_sale.php", Fault::Refuse, 1000);
        press();
        QCOMPARE(m_ui->pixCreated, 1);
        QCOMPARE(m_journal->approvedPix().size(), 1);
        const QString paid = m_journal->approvedPix().first().paymentId;
        m_faults.rules.clear();

        if (cartChanged) m_cart->addItem(m_backend->item(m_backend->products.at(2), 1));
        m_ui->methods = sellerTakesIt
                            ? QList<PaymentMethod>{PaymentMethod::MercadoPago, PaymentMethod::Card}
                            : QList<PaymentMethod>{PaymentMethod::Cash};
        m_ui->useOffered = sellerTakesIt;
        press();
        QCOMPARE(m_ui->offers.size(), 2);
        QCOMPARE(m_ui->offers.last().size(), 1);
        QCOMPARE(m_ui->offers.last().first().paymentId, paid);
        QVERIFY2(completed().size() == 1, qPrintable(m_ui->messages.join(" | ")));
        QCOMPARE(pending().size(), 0);
        if (sellerTakesIt) {
            QCOMPARE(m_backend->pixUses().value(paid), 1);
            QCOMPARE(m_ui->pixCreated,
                     1 + (cartChanged ? 1 : 0));  // only the rest of a bigger cart is a new PIX
            QVERIFY(m_journal->isEmpty());
        } else {
            // Not in a sale, and still told.
            QCOMPARE(m_backend->pixUses().value(paid), 0);
            const QList<ApprovedPix> left = awaitTask(SaleCheckout::refreshPix(context()));
            QCOMPARE(left.size(), 1);
            QVERIFY(SaleCheckout::unclaimedPixNotice(left).startsWith(
                QStringLiteral("Há 1 pagamento PIX aprovado (R$ ")));
        }
    }

    // The program dies between the approval and the finish: after a restart
    // the draft is settled and the paid PIX carried by the new sale.
    void killBetweenApprovalAndFinish() {
        fill();
        m_ui->methods = {PaymentMethod::MercadoPago};
        bool died = false;
        m_ui->afterApproval = [&died, this](const QString&) {
            // The process is gone: its page never reads the approval.
            died = true;
            m_faults.add({}, "/mercadopago/v1/payments/", Fault::Refuse, 1000);
        };
        press();
        QVERIFY(died);
        const std::optional<qint64> firstDraft = m_cart->currentSaleId();
        QVERIFY(firstDraft);
        QCOMPARE(completed().size(), 0);
        m_faults.rules.clear();

        restart();
        fill();
        m_ui->methods = {PaymentMethod::Card};
        press();
        QCOMPARE(completed().size(), 1);
        QCOMPARE(m_backend->server.state().sales[*firstDraft].status, QStringLiteral("cancelled"));
        const auto uses = m_backend->pixUses();
        QCOMPARE(uses.size(), 1);
        QCOMPARE(uses.cbegin().value(), 1);
        QCOMPARE(m_backend->server.paymentProvider().payments.size(), 1);
        QVERIFY(m_journal->isEmpty());
    }

    // The journal's file is damaged on disk (a bad sector, a cut write)
    // while it holds an open draft and a paid PIX. Restarted, the file is set
    // aside and told, and what it held whole is settled as usual: the draft
    // cancelled, the paid PIX offered and carried by the next sale, once.
    void damagedJournalIsStillSettled_data() {
        QTest::addColumn<bool>("garbageInside");
        QTest::newRow("cut short") << false;
        QTest::newRow("garbage inside") << true;
    }
    void damagedJournalIsStillSettled() {
        QFETCH(bool, garbageInside);
        fill();
        m_ui->methods = {PaymentMethod::MercadoPago};
        m_faults.add("POST", "finish_sale.php", Fault::Refuse, 1000);
        press();
        QCOMPARE(m_journal->approvedPix().size(), 1);
        const QString paid = m_journal->approvedPix().first().paymentId;
        const std::optional<qint64> draft = m_cart->currentSaleId();
        QVERIFY(draft);
        m_faults.rules.clear();

        QFile file(m_journal->tillFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        if (garbageInside)
            bytes.replace(bytes.indexOf("\"pix\""), 0, QByteArray("\x01}]\"{", 5));
        else
            bytes.chop(12);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();

        restart();
        fill();
        press();
        QCOMPARE(m_ui->offers.size(), 1);
        QCOMPARE(m_ui->offers.first().size(), 1);
        QCOMPARE(m_ui->offers.first().first().paymentId, paid);
        QVERIFY2(completed().size() == 1, qPrintable(m_ui->messages.join(" | ")));
        QCOMPARE(m_backend->server.state().sales[*draft].status, QStringLiteral("cancelled"));
        QCOMPARE(pending().size(), 0);
        QCOMPARE(m_backend->pixUses().value(paid), 1);
        QCOMPARE(m_ui->pixCreated, 0);
        const QStringList notices = m_journal->takeNotices();
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().contains(QStringLiteral("Foram recuperados os itens inteiros: "
                                                         "1 venda em aberto, 1 PIX")),
                 qPrintable(notices.first()));
        QVERIFY(m_journal->isEmpty());
    }

    // A draft of an earlier cart whose cancel is refused is still pending on
    // the backend: it stays in the journal, on disk too, and a later press
    // cancels it before anything new is sold.
    void draftIsKeptWhileItsCancelFails() {
        fill();
        m_ui->methods = {PaymentMethod::MercadoPago};
        m_ui->customerPays = [] { return false; };
        press();  // the customer walks away: the draft stays with the cart
        const std::optional<qint64> draft = m_cart->currentSaleId();
        QVERIFY(draft);

        restart();
        fill();
        m_faults.add("POST", "cancel_sale.php", Fault::Refuse);
        press();
        QVERIFY2(
            m_ui->told(
                QStringLiteral("Não foi possível cancelar o rascunho da venda #%1").arg(*draft)),
            qPrintable(m_ui->messages.join(" | ")));
        QCOMPARE(m_backend->server.state().sales[*draft].status, QStringLiteral("pending"));
        QCOMPARE(m_journal->drafts(), QList<qint64>{*draft});
        QCOMPARE(completed().size(), 0);

        restart();
        fill();
        press();
        QCOMPARE(m_backend->server.state().sales[*draft].status, QStringLiteral("cancelled"));
        QCOMPARE(completed().size(), 1);
        QCOMPARE(pending().size(), 0);
        QVERIFY(m_journal->drafts().isEmpty());
    }

    void pixLeftOnThePageIsLookedForAgain_data() {
        QTest::addColumn<bool>("paidMeanwhile");
        QTest::newRow("paid after it was cancelled") << true;
        QTest::newRow("still open") << false;
    }
    // "Cancelar" on a shown PIX, then "Gerar PIX" again: the earlier one is
    // read first; paid, it is the payment; open, it is shown again.
    void pixLeftOnThePageIsLookedForAgain() {
        QFETCH(bool, paidMeanwhile);
        MercadoPagoService service(kWait);
        PixPaymentSession session(service, QStringLiteral("Venda #9"), placeholderPayer(),
                                  QStringLiteral("9"), Money::fromCents(2250));
        QCOMPARE(awaitTask(session.create()), PixPaymentSession::Created::Ok);
        const QString first = session.paymentId();
        const QString code = session.pixCode();
        QVERIFY(!awaitTask(session.forget()));
        if (paidMeanwhile)
            m_backend->server.paymentProvider().decide(first.toLongLong(),
                                                       QStringLiteral("approved"));
        const PixPaymentSession::Created again = awaitTask(session.create());
        QCOMPARE(again, paidMeanwhile ? PixPaymentSession::Created::AlreadyPaid
                                      : PixPaymentSession::Created::Ok);
        QCOMPARE(session.paymentId(), first);
        QCOMPARE(session.pixCode(), code);
        if (paidMeanwhile) QCOMPARE(session.approvedPaymentId(), first);
        QCOMPARE(m_backend->server.paymentProvider().payments.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestMoneyMovesOnce)
#include "tst_money_moves_once.moc"
