// A till killed with a money request on its way, started again on what its
// journal held, late requests watched for at every start and press whatever
// the clock says, and a cart changed after a finished sale: the checkout
// against the real stand-in backend.
#include <QTest>

#include "await_task.h"
#include "providers/sale_settlement.h"
#include "services/customer_service.h"
#include "till_backend.h"

using namespace till;

Q_DECLARE_METATYPE(till::Fault)

class TestTillRestart : public QObject {
    Q_OBJECT

    std::unique_ptr<Backend> m_backend;
    std::unique_ptr<SalesProvider> m_cart;
    std::unique_ptr<TillSeller> m_ui;
    std::unique_ptr<TillJournal> m_journal;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_journalDir;
    QSet<qint64> m_before;
    // The kill: the first request whose path holds `m_killAt` is handled
    // with `m_killFault` after the journal's disk is copied; every later
    // request of the dying program is refused.
    QString m_killAt;
    Fault m_killFault = Fault::DropAfterHandling;
    bool m_dying = false;
    int m_restarts = 0;
    FaultPlan m_faults;

    SaleCheckoutContext context() {
        return contextFor(*m_cart, *m_ui, m_journal.get(), m_backend->userId);
    }
    void press() {
        m_ui->attemptStart = m_ui->messages.size();
        awaitTask(SaleCheckout::finalizeSale(context()));
    }
    void startTill() { awaitTask(SaleCheckout::settleWatch(context(), true)); }
    void fillCredit() {
        m_cart->addItem(m_backend->item(m_backend->products.at(0), 2));
        m_cart->setFiadoMode({{"id", m_backend->customerId}, {"name", m_backend->customerName}},
                             {{"available", 1'000'000.0}});
    }
    void fill() {
        m_cart->addItem(m_backend->item(m_backend->products.at(0), 2));
        m_cart->addItem(m_backend->item(m_backend->products.at(1), 1));
    }
    // Started again after a kill: a new program on what the journal's disk
    // held at the kill.
    void restartAfterKill() {
        m_dying = false;
        m_journalDir = m_dir->filePath(QStringLiteral("depois-%1").arg(++m_restarts));
        m_ui = std::make_unique<TillSeller>(m_backend->server);
        m_cart = std::make_unique<SalesProvider>();
        m_journal = std::make_unique<TillJournal>(m_journalDir + QStringLiteral("/caixa.json"));
    }
    // Started again on the same journal (closed normally, or another window).
    void restart() {
        m_ui = std::make_unique<TillSeller>(m_backend->server);
        m_cart = std::make_unique<SalesProvider>();
        m_journal = std::make_unique<TillJournal>(m_journal->filePath());
    }
    QList<const devbackend::Sale*> liveCredit() { return liveCreditSales(*m_backend, m_before); }
    int orphanDrafts() { return till::orphanDrafts(*m_backend, m_before, *m_journal); }
    QString said() const { return m_ui->messages.join(QStringLiteral(" | ")); }
    // The next customer's sale, paid by card: no PIX is offered for it, and
    // `pix` pays nothing.
    void nextCustomerIsOfferedNoPix(const QString& pix) {
        fill();
        m_ui->methods = {PaymentMethod::Card};
        press();
        QVERIFY2(m_ui->told(QStringLiteral("Venda finalizada com sucesso!")), qPrintable(said()));
        for (const QList<ApprovedPix>& offered : std::as_const(m_ui->offers))
            QVERIFY(offered.isEmpty());
        QCOMPARE(m_backend->pixUses().value(pix), 0);
    }
    bool toldPart(const QString& part) const {
        for (const QString& m : m_ui->messages)
            if (m.contains(part)) return true;
        return false;
    }
    // A credit sale whose request is held on its way: not yet seen.
    void holdCreditSale() {
        m_backend->server.setHeldDelay(QStringLiteral("create_fiado_sale"), 60'000);
        m_faults.add("POST", "create_fiado_sale", Fault::HeldLate);
        fillCredit();
        press();
        QVERIFY2(m_ui->told(QStringLiteral("A venda fiada ainda não apareceu")),
                 qPrintable(said()));
    }
    // A credit sale given up as not recorded whose request is still held on
    // its way, saved again since: the copy lands once `landLate()` runs.
    void giveUpCreditAndSaveAgain() {
        holdCreditSale();
        clockShift() += kCheckoutLateGrace;
        press();
        QVERIFY2(toldPart(QStringLiteral("não foi registrada")), qPrintable(said()));
        press();
        QVERIFY2(m_ui->told(QStringLiteral("Venda fiada salva com sucesso!")), qPrintable(said()));
        QCOMPARE(liveCredit().size(), 1);
    }
    // The held request is carried out now.
    void landLate() {
        m_backend->server.carryOutHeldNow();
        QCOMPARE(m_backend->server.heldRequests(), 0);
    }

private slots:
    void init() {
        clockShift() = std::chrono::milliseconds(0);
        wallClockMoved() = std::chrono::milliseconds(0);
        // A reply is waited for until only a hang would keep it: a held
        // answer times out when the backend has done with it, so a busy
        // machine cannot turn an ordinary reply into a lost one.
        replyWait() = std::chrono::seconds(60);
        m_backend = std::make_unique<Backend>();
        QVERIFY(m_backend->start());
        m_before = m_backend->saleIds();
        m_dir = std::make_unique<QTemporaryDir>();
        m_journalDir = m_dir->filePath(QStringLiteral("antes"));
        QVERIFY(QDir().mkpath(m_journalDir));
        m_cart = std::make_unique<SalesProvider>();
        m_ui = std::make_unique<TillSeller>(m_backend->server);
        m_journal = std::make_unique<TillJournal>(m_journalDir + QStringLiteral("/caixa.json"));
        m_killAt.clear();
        m_dying = false;
        m_faults = {};
        m_backend->server.setFaultSwitch([this](const QByteArray& method, const QString& path) {
            if (m_dying) return Fault::Refuse;
            if (!m_killAt.isEmpty() && path.contains(m_killAt)) {
                m_killAt.clear();
                m_dying = true;
                snapshotJournal(m_journalDir,
                                m_dir->filePath(QStringLiteral("depois-%1").arg(m_restarts + 1)));
                return timeOutHeldAnswers(m_backend->server, m_killFault, path);
            }
            return timeOutHeldAnswers(m_backend->server, m_faults.take(method, path), path);
        });
    }
    void cleanup() {
        m_backend->server.setFaultSwitch({});
        m_ui.reset();
        m_cart.reset();
        m_journal.reset();
        m_backend.reset();
    }

    // Killed with create_fiado_sale on its way, which the backend carries
    // out: started again, the same purchase entered before the start's look
    // asks whether it is the one already saved; the safe answer saves
    // nothing more, and the start that follows has nothing left to tell.
    void creditSaleInFlightAtKill() {
        fillCredit();
        m_killAt = QStringLiteral("create_fiado_sale");
        press();
        QVERIFY(m_dying);
        QCOMPARE(liveCredit().size(), 1);
        const qint64 saved = liveCredit().first()->id;

        restartAfterKill();
        fillCredit();
        press();
        QCOMPARE(m_ui->askedSame.size(), 1);
        QVERIFY(m_ui->askedSame.first().credit);
        QCOMPARE(m_ui->askedSame.first().saleId, saved);
        QCOMPARE(m_ui->askedSame.first().fit, FinishedSaleSummary::Fit::Same);
        QVERIFY2(m_ui->told(QStringLiteral("Venda fiada salva com sucesso!")), qPrintable(said()));
        QVERIFY(m_cart->saleItems().isEmpty());
        QCOMPARE(liveCredit().size(), 1);
        QVERIFY(!m_journal->unconfirmedCredit(m_backend->customerId));
        const qsizetype before = m_ui->messages.size();
        startTill();
        QCOMPARE(m_ui->messages.size(), before);
    }

    void saleCreationInFlightAtKill_data() {
        QTest::addColumn<bool>("settledAtStart");
        QTest::newRow("found when the till starts") << true;
        QTest::newRow("found when the same cart is pressed") << false;
    }
    // Killed with create_sale.php on its way, which the backend carries
    // out: started again and the same cart sold, no draft is left behind.
    void saleCreationInFlightAtKill() {
        QFETCH(bool, settledAtStart);
        fill();
        m_killAt = QStringLiteral("create_sale.php");
        press();
        QVERIFY(m_dying);
        QCOMPARE(m_backend->sales(m_before, QStringLiteral("pending"), false).size(), 1);

        restartAfterKill();
        if (settledAtStart) startTill();
        fill();
        press();
        QVERIFY2(m_ui->told(QStringLiteral("Venda finalizada com sucesso!")), qPrintable(said()));
        QCOMPARE(m_backend->sales(m_before, QStringLiteral("completed"), false).size(), 1);
        QCOMPARE(orphanDrafts(), 0);
        QCOMPARE(m_backend->sales(m_before, QStringLiteral("pending"), false).size(), 0);
    }

    // A sale creation whose request lands past the grace, after the cart
    // was sold with a new draft: the late draft is found at a later
    // settlement by its reference and cancelled, none left pending.
    void lateDraftIsCancelled() {
        m_backend->server.setHeldDelay(QStringLiteral("create_sale.php"), 60'000);
        m_faults.add("POST", "create_sale.php", Fault::HeldLate);
        fill();
        press();
        QVERIFY(!m_cart->saleItems().isEmpty());
        clockShift() += kCheckoutLateGrace;
        press();
        QVERIFY2(m_ui->told(QStringLiteral("Venda finalizada com sucesso!")), qPrintable(said()));
        landLate();
        QCOMPARE(m_backend->sales(m_before, QStringLiteral("pending"), false).size(), 1);
        restart();
        startTill();
        m_cart->addItem(m_backend->item(m_backend->products.at(1), 3));
        press();
        QCOMPARE(m_backend->sales(m_before, QStringLiteral("pending"), false).size(), 0);
        QCOMPARE(m_backend->sales(m_before, QStringLiteral("completed"), false).size(), 2);
        QVERIFY(m_journal->unknownCreates().isEmpty());
    }

    void lateCreditCopyFoundAtStart_data() {
        QTest::addColumn<bool>("paidFirst");
        QTest::addColumn<qint64>("clockMs");
        const qint64 day = 24 * 3600 * 1000;
        QTest::newRow("still open") << false << qint64(0);
        QTest::newRow("still open, clock put forward a day") << false << day;
        QTest::newRow("still open, clock put back a day") << false << -day;
        QTest::newRow("paid before anyone looked") << true << qint64(0);
    }
    // A credit sale given up as not recorded and saved again; its first
    // request lands later. The till's next start finds the copy: cancelled
    // while open, named with what to do once paid. A clock moved a day
    // either way does not end the watch.
    void lateCreditCopyFoundAtStart() {
        QFETCH(bool, paidFirst);
        QFETCH(qint64, clockMs);
        giveUpCreditAndSaveAgain();
        // Read once more before it lands, the clock already moved.
        wallClockMoved() += std::chrono::milliseconds(clockMs);
        restart();
        startTill();
        landLate();
        QCOMPARE(liveCredit().size(), 2);
        const qint64 copy = liveCredit().last()->id;
        if (paidFirst) {
            CustomerService service(replyWait());
            QList<qint64> ids;
            for (const devbackend::Sale* s : liveCredit()) ids.append(s->id);
            const double owed = m_backend->server.state().usedCredit(m_backend->customerId);
            awaitTask(service.payMultipleDebts(ids, Money::fromDouble(owed),
                                               QStringLiteral("dinheiro"), QString()));
        }
        restart();
        startTill();
        if (paidFirst) {
            QVERIFY2(toldPart(QStringLiteral("Devolva")), qPrintable(said()));
            QVERIFY2(toldPart(QStringLiteral("#%1").arg(copy)), qPrintable(said()));
        } else {
            QVERIFY2(toldPart(QStringLiteral("(#%1) e foi cancelada").arg(copy)),
                     qPrintable(said()));
            QCOMPARE(liveCredit().size(), 1);
        }
        QVERIFY(m_journal->givenUpCredits().isEmpty());
    }

    // A credit sale given up as not recorded and saved again; its first
    // request lands between the watch's read of the open sales and its read
    // of the history. The copy's own record owes all of it: it is cancelled
    // as an open copy, never taken as paid ("Devolva R$ 0,00").
    void lateCopyLandingBetweenTheWatchsReads() {
        giveUpCreditAndSaveAgain();
        const qint64 kept = liveCredit().first()->id;
        restart();
        SaleCheckoutContext c = context();
        bool landed = false;
        c.customerSales = [history = c.customerSales, &landed,
                           this](qint64 customerId) -> QCoro::Task<QList<Sale>> {
            if (!landed) {
                landed = true;
                m_backend->server.carryOutHeldNow();
            }
            co_return co_await history(customerId);
        };
        awaitTask(SaleCheckout::settleWatch(c, true));
        QVERIFY(landed);
        QVERIFY2(!toldPart(QStringLiteral("Devolva")), qPrintable(said()));
        QVERIFY2(toldPart(QStringLiteral("e foi cancelada")), qPrintable(said()));
        QCOMPARE(liveCredit().size(), 1);
        QCOMPARE(liveCredit().first()->id, kept);
        QVERIFY(m_journal->givenUpCredits().isEmpty());
    }

    void refusedCancelOfACopyIsTriedAgain_data() {
        QTest::addColumn<bool>("atStart");
        QTest::newRow("at the next start") << true;
        QTest::newRow("at the next press") << false;
    }
    // A credit sale the network delivered twice: the copy's cancel is
    // refused throughout its press. The seller is told what to do, and the
    // next start or press cancels it; the purchase is owed once.
    void refusedCancelOfACopyIsTriedAgain() {
        QFETCH(bool, atStart);
        m_faults.add("POST", "create_fiado_sale", Fault::DeliveredTwice);
        m_faults.add("POST", "cancel_sale.php", Fault::Refuse, 2);
        fillCredit();
        press();
        QVERIFY2(m_ui->told(QStringLiteral("Venda fiada salva com sucesso!")), qPrintable(said()));
        QVERIFY2(toldPart(QStringLiteral("cancele a cópia #")), qPrintable(said()));
        QCOMPARE(liveCredit().size(), 2);
        const qint64 kept = liveCredit().first()->id;
        if (atStart) {
            restart();
            startTill();
        } else {
            m_cart->clearCart();
            fill();
            press();
            QVERIFY2(m_ui->told(QStringLiteral("Venda finalizada com sucesso!")),
                     qPrintable(said()));
        }
        QVERIFY2(toldPart(QStringLiteral("foi cancelada")), qPrintable(said()));
        QCOMPARE(liveCredit().size(), 1);
        QCOMPARE(liveCredit().first()->id, kept);
        QVERIFY(m_journal->givenUpCredits().isEmpty());
    }

    void pixOfASaleFinishedBeforeAKillStaysWithIt_data() {
        QTest::addColumn<bool>("cancelledBeforeStart");
        QTest::newRow("cancelled after the start") << false;
        QTest::newRow("cancelled before the start") << true;
    }
    // A PIX sale killed while the till looks for copies of its creation,
    // after finish_sale.php answered. The customer returns the goods and the
    // sale is cancelled in the history, before the till starts again or
    // after. The start never names that PIX as unclaimed (it tells the sale
    // finished, or the PIX to refund), and the next customer's sale is never
    // offered it.
    void pixOfASaleFinishedBeforeAKillStaysWithIt() {
        QFETCH(bool, cancelledBeforeStart);
        fill();
        m_ui->methods = {PaymentMethod::MercadoPago};
        m_killAt = QStringLiteral("list_sales.php");
        press();
        QVERIFY(m_dying);
        const QList<const devbackend::Sale*> done =
            m_backend->sales(m_before, QStringLiteral("completed"), false);
        QCOMPARE(done.size(), 1);
        const qint64 first = done.first()->id;
        QCOMPARE(m_backend->pixUses().size(), 1);
        const QString paid = m_backend->pixUses().cbegin().key();

        restartAfterKill();
        if (cancelledBeforeStart) QVERIFY(awaitTask(ApiService::cancelSale(first)));
        startTill();
        QVERIFY2(toldPart(cancelledBeforeStart ? QStringLiteral("devolva-o ao cliente")
                                               : QStringLiteral("já havia sido finalizada")),
                 qPrintable(said()));
        QVERIFY(awaitTask(SaleCheckout::refreshPix(context())).isEmpty());
        if (!cancelledBeforeStart) QVERIFY(awaitTask(ApiService::cancelSale(first)));
        nextCustomerIsOfferedNoPix(paid);
        if (QTest::currentTestFailed()) return;
        QVERIFY(awaitTask(SaleCheckout::refreshPix(context())).isEmpty());
    }

    // A sale pressed again while its first finish was on its way: the
    // second try took a PIX of its own, then the first finish landed with the
    // first try's payments. Found finished at the next start, the sale names
    // that second PIX for a refund, and the next customer is never offered it.
    void pixPaidAtASecondTryIsToldForARefund() {
        fill();
        m_ui->methods = {PaymentMethod::MercadoPago};
        press();
        const QList<const devbackend::Sale*> done =
            m_backend->sales(m_before, QStringLiteral("completed"), false);
        QCOMPARE(done.size(), 1);
        const qint64 sale = done.first()->id;
        // What the journal held then: the draft, its finish unknown, and the
        // second try's PIX, paid.
        devbackend::PaymentProviderState& provider = m_backend->server.paymentProvider();
        devbackend::ProviderPayment second;
        second.id = provider.nextPaymentId++;
        second.amount = 5.0;
        second.externalReference = QString::number(sale);
        second.status = QStringLiteral("approved");
        second.createdAt = QDateTime::currentDateTimeUtc();
        provider.payments.insert(second.id, second);
        const QString secondId = QString::number(second.id);
        m_journal->addDraft(sale);
        m_journal->pixApproved(secondId, Money::fromCents(500), QString::number(sale));

        restart();
        startTill();
        QVERIFY2(toldPart(QStringLiteral("pagamento %1) pago para esta venda não entrou nela: "
                                         "devolva-o ao cliente")
                              .arg(secondId)),
                 qPrintable(said()));
        QVERIFY(awaitTask(SaleCheckout::refreshPix(context())).isEmpty());
        nextCustomerIsOfferedNoPix(secondId);
    }

    // The clock put back a day after a credit sale's answer was lost: one
    // wait of the grace is enough to settle it; the customer is not held
    // for a day.
    void clockPutBackDoesNotBlockTheCustomer() {
        holdCreditSale();
        wallClockMoved() -= std::chrono::hours(24);
        press();
        clockShift() += kCheckoutLateGrace;
        press();
        QVERIFY2(toldPart(QStringLiteral("não foi registrada")), qPrintable(said()));
    }

    // The clock put back a day across a restart, a credit sale's answer
    // lost in the run before: the new run has only the send time the journal
    // kept, which now lies ahead of the clock. One wait of the grace from the
    // start settles it; the customer is not held until the clock catches up.
    void clockPutBackAcrossARestartDoesNotBlockTheCustomer() {
        holdCreditSale();
        late_watch::forgetThisRun();
        wallClockMoved() -= std::chrono::hours(24);
        restart();
        startTill();
        fillCredit();
        press();
        QVERIFY2(!toldPart(QStringLiteral("não foi registrada")), qPrintable(said()));
        clockShift() += kCheckoutLateGrace;
        press();
        QVERIFY2(toldPart(QStringLiteral("não foi registrada")), qPrintable(said()));
        QCOMPARE(liveCredit().size(), 0);
    }

    // The clock put forward a day while a credit sale's request is on its
    // way: within the run the grace is timed on the monotonic clock, so the
    // sale is not judged "not recorded" and saved again; once it lands, it
    // is found and saved once.
    void clockPutForwardKeepsACreditSaleInFlight() {
        holdCreditSale();
        wallClockMoved() += std::chrono::hours(24);
        press();
        QVERIFY2(!toldPart(QStringLiteral("não foi registrada")), qPrintable(said()));
        m_backend->server.carryOutHeldNow();
        press();
        QVERIFY2(!toldPart(QStringLiteral("não foi registrada")), qPrintable(said()));
        QCOMPARE(liveCredit().size(), 1);
        QVERIFY(m_cart->saleItems().isEmpty());
    }

    void changedCartAfterLostFinish_data() {
        QTest::addColumn<int>("change");  // units of the first product added (-1: removed)
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("fit");
        QTest::newRow("one more unit, charge the difference")
            << 1 << int(SamePurchase::ChargeDifference) << int(FinishedSaleSummary::Fit::More);
        QTest::newRow("one more unit, the safe answer")
            << 1 << int(SamePurchase::Same) << int(FinishedSaleSummary::Fit::More);
        QTest::newRow("one unit less, the safe answer")
            << -1 << int(SamePurchase::Same) << int(FinishedSaleSummary::Fit::Less);
    }
    // The finish is carried out and its answer and read-back lost; the
    // customer takes one more unit (or one less) and the seller presses
    // again. Both carts are shown; the difference alone can be charged when
    // the cart holds the sale plus more; the safe answer charges nothing
    // and says what it left uncharged.
    void changedCartAfterLostFinish() {
        QFETCH(int, change);
        QFETCH(int, answer);
        QFETCH(int, fit);
        fill();
        m_faults.add("POST", "finish_sale.php", Fault::DropAfterHandling);
        m_faults.add("GET", "/get_sale.php/", Fault::Refuse, 1000);
        press();
        const QList<const devbackend::Sale*> first =
            m_backend->sales(m_before, QStringLiteral("completed"), false);
        QCOMPARE(first.size(), 1);
        const qint64 firstId = first.first()->id;
        m_faults.rules.clear();

        const SaleItem one = m_backend->item(m_backend->products.at(0), 1);
        const Money unit = Money::fromDouble(one.unitPrice);
        if (change > 0)
            m_cart->addItem(one);
        else
            m_cart->updateItemQuantity(one.productId, 1);
        m_ui->answerSame = SamePurchase(answer);
        m_ui->methods = {PaymentMethod::Cash};
        press();
        QCOMPARE(m_ui->askedSame.size(), 1);
        const FinishedSaleSummary asked = m_ui->askedSame.first();
        QCOMPARE(asked.saleId, firstId);
        QCOMPARE(int(asked.fit), fit);
        QCOMPARE(asked.lines.size(), 2);
        QCOMPARE(asked.cartLines.size(), 2);
        const QList<const devbackend::Sale*> done =
            m_backend->sales(m_before, QStringLiteral("completed"), false);
        if (answer == int(SamePurchase::ChargeDifference)) {
            QCOMPARE(asked.addedAmount, unit);
            QCOMPARE(done.size(), 2);
            QCOMPARE(Money::fromDouble(done.last()->finalAmount), unit);
            QCOMPARE(done.last()->items.size(), 1);
        } else {
            QCOMPARE(done.size(), 1);
            QVERIFY(m_cart->saleItems().isEmpty());
            if (change > 0)
                QVERIFY2(toldPart(QStringLiteral("Ficaram sem cobrar: 1 × ")), qPrintable(said()));
            else
                QCOMPARE(asked.missingLines.size(), 1);
        }
        QCOMPARE(orphanDrafts(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTillRestart)
#include "tst_till_restart.moc"
