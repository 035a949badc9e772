// An attempt's life in the till's journal, against the real stand-in
// backend: from the moment a money request is written down until its seller
// has seen how it ended. The program is "killed" at a step by copying what
// its journal held on disk at that moment and starting a new till on it.
#include <QTest>

#include "await_task.h"
#include "providers/late_watch.h"
#include "till_backend.h"

using namespace till;

Q_DECLARE_METATYPE(till::Fault)

namespace {

// The scripted seller, keeping what the credit sheet was given.
class Seller : public TillSeller {
public:
    using TillSeller::TillSeller;
    QList<OrderedJson> fiadoSheets;
    QStringList acknowledged;
    // False: the start's notice goes unread (its window closed first).
    bool readsNotices = true;
    // Called while the start's notice is open, before it is answered.
    std::function<void()> whileNoticeOpen;
    void showFiadoSaleCompletedDialog(OrderedJson data) override {
        fiadoSheets.append(data);
        TillSeller::showFiadoSaleCompletedDialog(std::move(data));
    }
    // Asked whether the customer's account was checked: answers `accountChecked`.
    bool accountChecked = false;
    QStringList checksAsked;
    QCoro::Task<bool> confirmAccountChecked(QString text) override {
        checksAsked.append(text);
        co_return accountChecked;
    }
    QCoro::Task<bool> acknowledgeFindings(QStringList findings) override {
        acknowledged += findings;
        if (whileNoticeOpen) std::exchange(whileNoticeOpen, {})();
        const bool read = co_await TillSeller::acknowledgeFindings(std::move(findings));
        co_return read&& readsNotices;
    }
};

}  // namespace

class TestAttemptLife : public QObject {
    Q_OBJECT

    std::unique_ptr<Backend> m_backend;
    std::unique_ptr<SalesProvider> m_cart;
    std::unique_ptr<Seller> m_ui;
    std::unique_ptr<TillJournal> m_journal;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_journalDir;
    QSet<qint64> m_before;
    int m_restarts = 0;
    FaultPlan m_faults;
    // The kill: when the first request whose path holds `m_killAt` (and of
    // `m_killMethod`, when set) arrives, the journal's disk is copied and
    // the request handled with `m_killFault`; later requests of the dying
    // program are refused.
    QString m_killAt;
    QByteArray m_killMethod;
    Fault m_killFault = Fault::Refuse;
    bool m_dying = false;
    // Called during the product reload that follows a sale.
    std::function<void()> m_duringReload;

    QString nextSnapshot() const {
        return m_dir->filePath(QStringLiteral("depois-%1").arg(m_restarts + 1));
    }
    void killNow() {
        m_dying = true;
        snapshotJournal(m_journalDir, nextSnapshot());
    }
    SaleCheckoutContext context() {
        SaleCheckoutContext c = contextFor(*m_cart, *m_ui, m_journal.get(), m_backend->userId);
        c.availableCredit = [](qint64 customerId) -> QCoro::Task<Money> {
            CustomerService service(kWait);
            const CustomerCredit credit = co_await service.checkCredit(customerId);
            co_return credit.availableCredit;
        };
        c.reloadProducts = [this]() -> QCoro::Task<> {
            if (m_duringReload) std::exchange(m_duringReload, {})();
            co_return;
        };
        return c;
    }
    void press() {
        m_ui->attemptStart = m_ui->messages.size();
        awaitTask(SaleCheckout::finalizeSale(context()));
    }
    void startTill() { awaitTask(SaleCheckout::settleWatch(context(), true)); }
    void fillCredit(double available = 1'000'000.0) {
        m_cart->addItem(m_backend->item(m_backend->products.at(0), 2));
        m_cart->setFiadoMode({{"id", m_backend->customerId}, {"name", m_backend->customerName}},
                             {{"available", available}});
    }
    void fill() {
        m_cart->addItem(m_backend->item(m_backend->products.at(0), 2));
        m_cart->addItem(m_backend->item(m_backend->products.at(1), 1));
    }
    void restartAfterKill() {
        m_dying = false;
        m_journalDir = m_dir->filePath(QStringLiteral("depois-%1").arg(++m_restarts));
        m_ui = std::make_unique<Seller>(m_backend->server);
        m_cart = std::make_unique<SalesProvider>();
        m_journal = std::make_unique<TillJournal>(m_journalDir + QStringLiteral("/caixa.json"));
    }
    // The same till started again on the same folder (the program closed).
    void startAgain() {
        m_journal.reset();
        m_ui = std::make_unique<Seller>(m_backend->server);
        m_cart = std::make_unique<SalesProvider>();
        m_journal = std::make_unique<TillJournal>(m_journalDir + QStringLiteral("/caixa.json"));
        startTill();
    }

    QList<const devbackend::Sale*> liveCredit() { return liveCreditSales(*m_backend, m_before); }
    int orphanDrafts() { return till::orphanDrafts(*m_backend, m_before, *m_journal); }
    QString said() const { return m_ui->messages.join(QStringLiteral(" | ")); }
    bool toldPart(const QString& part) const {
        for (const QString& m : m_ui->messages)
            if (m.contains(part)) return true;
        return false;
    }

    // A credit sale whose request is held on its way, waited for past the
    // grace and given up as not recorded.
    void giveUpCredit() {
        m_backend->server.setHeldDelay(QStringLiteral("create_fiado_sale"), 60'000);
        m_faults.add("POST", "create_fiado_sale", Fault::HeldLate);
        fillCredit();
        press();
        QVERIFY2(m_ui->told(QStringLiteral("A venda fiada ainda não apareceu")),
                 qPrintable(said()));
        clockShift() += kCheckoutLateGrace;
        press();
        QVERIFY2(toldPart(QStringLiteral("não foi registrada")), qPrintable(said()));
    }
    // ... and saved again since: the copy lands once the held requests are
    // carried out.
    void giveUpCreditAndSaveAgain() {
        giveUpCredit();
        press();
        QVERIFY2(m_ui->told(QStringLiteral("Venda fiada salva com sucesso!")), qPrintable(said()));
        QCOMPARE(liveCredit().size(), 1);
    }

private slots:
    void init() {
        clockShift() = std::chrono::milliseconds(0);
        m_backend = std::make_unique<Backend>();
        QVERIFY(m_backend->start());
        m_before = m_backend->saleIds();
        m_dir = std::make_unique<QTemporaryDir>();
        m_journalDir = m_dir->filePath(QStringLiteral("antes"));
        QVERIFY(QDir().mkpath(m_journalDir));
        m_cart = std::make_unique<SalesProvider>();
        m_ui = std::make_unique<Seller>(m_backend->server);
        m_journal = std::make_unique<TillJournal>(m_journalDir + QStringLiteral("/caixa.json"));
        m_restarts = 0;
        m_killAt.clear();
        m_killMethod.clear();
        m_killFault = Fault::Refuse;
        m_dying = false;
        m_duringReload = {};
        m_faults = {};
        m_backend->server.setFaultSwitch([this](const QByteArray& method, const QString& path) {
            if (m_dying) return Fault::Refuse;
            if (!m_killAt.isEmpty() && path.contains(m_killAt) &&
                (m_killMethod.isEmpty() || m_killMethod == method)) {
                m_killAt.clear();
                killNow();
                return m_killFault;
            }
            return m_faults.take(method, path);
        });
    }
    void cleanup() {
        m_backend->server.setFaultSwitch({});
        m_ui.reset();
        m_cart.reset();
        m_journal.reset();
        m_backend.reset();
    }

    // A credit sale answered, the program killed while it reads the
    // customer's open sales afterwards (the look for a copy): started again,
    // the seller is told the sale was saved before anything else. Once the
    // seller pressed "Entendi" it is settled: no later start tells it, and
    // the customer's next purchase is no question about it.
    void creditAnsweredThenKilledBeforeTheSellerSawIt() {
        fillCredit();
        m_killAt = QStringLiteral("customer_credit");
        m_killMethod = "GET";
        press();
        QVERIFY(m_dying);
        QCOMPARE(liveCredit().size(), 1);
        const qint64 saved = liveCredit().first()->id;

        restartAfterKill();
        startTill();
        QVERIFY2(m_ui->acknowledged.join(' ').contains(
                     QStringLiteral("foi salva (#%1) antes de o programa fechar").arg(saved)),
                 qPrintable(said()));
        startAgain();
        QVERIFY2(m_ui->acknowledged.isEmpty(), qPrintable(m_ui->acknowledged.join(' ')));
        fillCredit();
        press();
        QVERIFY(m_ui->askedSame.isEmpty());
        QVERIFY2(m_ui->told(QStringLiteral("Venda fiada salva com sucesso!")), qPrintable(said()));
        QCOMPARE(liveCredit().size(), 2);
        QVERIFY(m_journal->isEmpty());
    }

    void finishedSaleKilledDuringTheReload_data() {
        QTest::addColumn<bool>("pix");
        QTest::newRow("cash") << false;
        QTest::newRow("PIX") << true;
    }
    // finish_sale.php answered and the program killed while the products
    // reload, before "Venda finalizada com sucesso!": started again, the
    // seller hears the sale was finished (and, paid in cash, the change that
    // may still be owed). Once the seller pressed "Entendi" it leaves the
    // journal: no later start tells it again, the next customer's cart of
    // the same goods is charged without "Esta compra já foi paga?", and the
    // PIX the sale carries is offered to no other sale.
    void finishedSaleKilledDuringTheReload() {
        QFETCH(bool, pix);
        if (pix)
            m_ui->methods = {PaymentMethod::MercadoPago};
        else
            m_ui->cashOver = Money::fromCents(250);
        fill();
        m_duringReload = [this] { killNow(); };
        press();
        QVERIFY(m_dying);
        QCOMPARE(m_backend->sales(m_before, QStringLiteral("completed"), false).size(), 1);

        restartAfterKill();
        startTill();
        const QString told = m_ui->acknowledged.join(' ');
        QVERIFY2(told.contains(QStringLiteral("já havia sido finalizada")), qPrintable(said()));
        QCOMPARE(told.contains(QStringLiteral("Troco: R$ 2,50")), !pix);
        for (int start = 0; start < 2; ++start) {
            startAgain();
            QVERIFY2(m_ui->acknowledged.isEmpty(), qPrintable(m_ui->acknowledged.join(' ')));
        }
        fill();
        press();
        QVERIFY(m_ui->askedSame.isEmpty());
        QVERIFY2(m_ui->told(QStringLiteral("Venda finalizada com sucesso!")), qPrintable(said()));
        QCOMPARE(m_backend->sales(m_before, QStringLiteral("completed"), false).size(), 2);
        for (const QList<ApprovedPix>& offered : std::as_const(m_ui->offers))
            QVERIFY(offered.isEmpty());
        for (int uses : m_backend->pixUses()) QCOMPARE(uses, 1);
        QVERIFY(m_journal->isEmpty());
    }

    void unreadStartNoticeIsToldAgain_data() {
        QTest::addColumn<bool>("credit");
        QTest::addColumn<bool>("killed");
        QTest::newRow("credit sale saved, killed with the notice open") << true << true;
        QTest::newRow("credit sale saved, window closed unread") << true << false;
        QTest::newRow("sale finished, killed with the notice open") << false << true;
        QTest::newRow("sale finished, window closed unread") << false << false;
    }
    // What the start names as done leaves the journal at "Entendi", never
    // before: a program stopped with the notice open, or a window closed
    // over it, tells it again at the next start.
    void unreadStartNoticeIsToldAgain() {
        QFETCH(bool, credit);
        QFETCH(bool, killed);
        if (credit) {
            fillCredit();
            m_killAt = QStringLiteral("customer_credit");
            m_killMethod = "GET";
        } else {
            fill();
            m_duringReload = [this] { killNow(); };
        }
        press();
        QVERIFY(m_dying);
        const QString told = credit ? QStringLiteral("foi salva (#%1) antes de o programa fechar")
                                          .arg(liveCredit().first()->id)
                                    : QStringLiteral(
                                          "já havia sido finalizada antes de o "
                                          "programa fechar");
        restartAfterKill();
        if (killed)
            m_ui->whileNoticeOpen = [this] { killNow(); };
        else
            m_ui->readsNotices = false;
        startTill();
        QVERIFY2(m_ui->acknowledged.join(' ').contains(told), qPrintable(said()));
        if (killed) restartAfterKill();
        startAgain();
        QVERIFY2(m_ui->acknowledged.join(' ').contains(told),
                 qPrintable(m_ui->acknowledged.join(' ')));
        startAgain();
        QVERIFY2(m_ui->acknowledged.isEmpty(), qPrintable(m_ui->acknowledged.join(' ')));
    }

    void startWithTheBackendDownTellsWhatTheJournalHolds_data() {
        QTest::addColumn<bool>("pix");
        QTest::newRow("a sale finished, not yet shown") << false;
        QTest::newRow("an open draft whose PIX was paid") << true;
    }
    // Started while the backend cannot be read, the till still tells the
    // seller what its journal holds, before the first press: the sale by
    // its number, and the PIX shown for it with its amount.
    void startWithTheBackendDownTellsWhatTheJournalHolds() {
        QFETCH(bool, pix);
        fill();
        if (pix) {
            m_ui->methods = {PaymentMethod::MercadoPago};
            m_ui->afterApproval = [this](const QString&) { killNow(); };
        } else {
            m_duringReload = [this] { killNow(); };
        }
        press();
        QVERIFY(m_dying);
        const QList<const devbackend::Sale*> made = m_backend->sales(
            m_before, pix ? QStringLiteral("pending") : QStringLiteral("completed"), false);
        QCOMPARE(made.size(), 1);
        restartAfterKill();
        m_dying = true;  // every request refused
        startTill();
        m_dying = false;
        const QString said = m_ui->acknowledged.join(' ');
        QVERIFY2(said.contains(
                     QStringLiteral("Não foi possível conferir a venda #%1").arg(made.first()->id)),
                 qPrintable(said));
        if (pix)
            QVERIFY2(said.contains(QStringLiteral("PIX de %1")
                                       .arg(Money::fromDouble(made.first()->finalAmount).format())),
                     qPrintable(said));
    }

    // A gone till's journal holds a credit sale of the customer whose
    // reference the damage cut short: no read can find it, and it may be on
    // the account. The notice names customer and amount, and that
    // customer's next credit sale waits, across a restart, until the seller
    // says the account was checked.
    void damagedCreditEntryHoldsTheCustomer() {
        m_journal.reset();
        QFile gone(m_journalDir + QStringLiteral("/caixa.") + QString(32, u'b') +
                   QStringLiteral(".json"));
        QVERIFY(gone.open(QIODevice::WriteOnly));
        const QByteArray entry =
            "{\"cents\":2597,\"customer_id\":" + QByteArray::number(m_backend->customerId) +
            ",\"notes\":\"Venda fiada criada via app - Cliente: " +
            m_backend->customerName.toUtf8() +
            " (ref. 0a0b0c)\",\"sent_at\":\"2026-12-15T10:05:00Z\"}";
        gone.write("{\"version\":1,\"unconfirmed_credit\":[" + entry + "]}");
        gone.close();
        m_journal = std::make_unique<TillJournal>(m_journalDir + QStringLiteral("/caixa.json"));
        startTill();
        const QString named = QStringLiteral("0a0b0c (%1, R$ 25,97)").arg(m_backend->customerName);
        const QString notices = m_journal->takeNotices().join(' ');
        QVERIFY2(notices.contains(named), qPrintable(notices));

        for (int start = 0; start < 2; ++start) {
            fillCredit();
            press();
            QCOMPARE(m_ui->checksAsked.size(), 1);
            QVERIFY2(m_ui->checksAsked.first().contains(m_backend->customerName) &&
                         m_ui->checksAsked.first().contains(QStringLiteral("R$ 25,97")),
                     qPrintable(m_ui->checksAsked.first()));
            QVERIFY(liveCredit().isEmpty());
            QVERIFY(!m_cart->saleItems().isEmpty());
            startAgain();
        }
        m_ui->accountChecked = true;
        fillCredit();
        press();
        QCOMPARE(m_ui->checksAsked.size(), 1);
        QCOMPARE(liveCredit().size(), 1);
        startAgain();
        fillCredit();
        press();
        QVERIFY(m_ui->checksAsked.isEmpty());
        QCOMPARE(liveCredit().size(), 2);
    }

    // The credit sale the cart may repeat cannot be read: the seller is
    // never asked "same purchase?" over an empty list. Nothing is sent and
    // the cart waits; a later press shows the sale's lines and asks.
    void creditPurchaseIsNeverAskedBlind() {
        fillCredit();
        m_killAt = QStringLiteral("customer_credit");
        m_killMethod = "GET";
        press();
        QVERIFY(m_dying);
        restartAfterKill();
        fillCredit();
        m_faults.add("GET", "/get_sale.php/", Fault::ServerError, 1000);
        press();
        QVERIFY2(m_ui->askedSame.isEmpty(), qPrintable(said()));
        QVERIFY2(toldPart(QStringLiteral("não foi possível ler os itens")), qPrintable(said()));
        QVERIFY(!m_cart->saleItems().isEmpty());
        QCOMPARE(liveCredit().size(), 1);
        m_faults.rules.clear();
        press();
        QCOMPARE(m_ui->askedSame.size(), 1);
        QVERIFY(!m_ui->askedSame.first().lines.isEmpty());
        QVERIFY(m_cart->saleItems().isEmpty());
        QCOMPARE(liveCredit().size(), 1);
    }

    // A credit sale whose answer was lost, paid in part at another till
    // before this one could read it back: found by its reference, whatever
    // it still owes. One press gives one answer, and nothing is saved twice.
    void partlyPaidCreditSaleIsFoundByItsReference() {
        fillCredit();
        m_faults.add("POST", "create_fiado_sale", Fault::DropAfterHandling);
        m_faults.add("GET", "customer_credit", Fault::ServerError, 3);
        press();
        QCOMPARE(liveCredit().size(), 1);
        const devbackend::Sale* sale = liveCredit().first();
        CustomerService otherTill(kWait);
        awaitTask(otherTill.payMultipleDebts({sale->id}, Money::fromCents(100),
                                             QStringLiteral("dinheiro"), QString()));
        clockShift() += kCheckoutLateGrace;
        for (int i = 0; i < 3 && !m_cart->saleItems().isEmpty(); ++i) press();
        QVERIFY2(!toldPart(QStringLiteral("não foi registrada")), qPrintable(said()));
        QCOMPARE(liveCredit().size(), 1);
        QVERIFY(m_cart->saleItems().isEmpty());
    }

    void toldAtStartWhatWasOnItsWay_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("credit");
        QTest::newRow("credit sale") << QStringLiteral("create_fiado_sale") << true;
        QTest::newRow("sale creation") << QStringLiteral("create_sale.php") << false;
    }
    // Killed with a request still on its way (held by the network): the
    // next start tells the seller at once, before the first press, that it
    // is being looked for.
    void toldAtStartWhatWasOnItsWay() {
        QFETCH(QString, path);
        QFETCH(bool, credit);
        m_backend->server.setHeldDelay(path, 60'000);
        if (credit)
            fillCredit();
        else
            fill();
        m_killAt = path;
        m_killFault = Fault::HeldLate;
        press();
        QVERIFY(m_dying);
        restartAfterKill();
        startTill();
        QVERIFY2(m_ui->acknowledged.join(' ').contains(QStringLiteral("ainda não apareceu")),
                 qPrintable(said()));
        m_backend->server.carryOutHeldNow();
    }

    // After "Sim, é a mesma compra" for a credit sale saved before a kill,
    // the sheet shows the credit the customer has left as the backend holds
    // it, not the cart's figure less the sale once more.
    void sameCreditPurchaseShowsTheBackendsCredit() {
        fillCredit();
        m_killAt = QStringLiteral("create_fiado_sale");
        m_killFault = Fault::DropAfterHandling;
        press();
        QVERIFY(m_dying);
        // Rung again before the start's notice was read: the press asks.
        restartAfterKill();
        m_ui->readsNotices = false;
        startTill();
        const double limit = 1'000'000.0;
        const double used = m_backend->server.state().usedCredit(m_backend->customerId);
        // The till read the customer's credit after the earlier sale.
        fillCredit(limit - used);
        m_ui->answerSame = SamePurchase::Same;
        press();
        QCOMPARE(liveCredit().size(), 1);
        QCOMPARE(m_ui->fiadoSheets.size(), 1);
        const OrderedJson shown =
            m_ui->fiadoSheets.first().value(u"customer_credit").value(u"available_credit");
        QCOMPARE(Money::fromDouble(shown.toDouble()), Money::fromDouble(limit - used));
    }

    // create_sale.php delivered twice and answered, the program killed when
    // the finish is sent: the copy it made is found from the journal at the
    // next start and cancelled before the next sale; no draft is left
    // pending that no journal knows.
    void createdTwiceThenKilledLeavesNoOrphan() {
        fill();
        m_faults.add("POST", "create_sale.php", Fault::DeliveredTwice);
        m_killAt = QStringLiteral("finish_sale.php");
        m_killFault = Fault::DropAfterHandling;
        press();
        QVERIFY(m_dying);
        QCOMPARE(m_backend->sales(m_before, QStringLiteral("pending"), false).size(), 1);
        restartAfterKill();
        startTill();
        QCOMPARE(orphanDrafts(), 0);
        m_ui->judgeByLines = true;
        m_cart->addItem(m_backend->item(m_backend->products.at(1), 3));
        press();
        QCOMPARE(m_backend->sales(m_before, QStringLiteral("pending"), false).size(), 0);
        QCOMPARE(m_backend->sales(m_before, QStringLiteral("completed"), false).size(), 2);
    }

    // The cart's sale finished with its answer and read-back lost; the
    // customer takes one unit more, and the seller will charge the difference.
    SaleItem finishLostThenOneMore() {
        m_faults.add("POST", "finish_sale.php", Fault::DropAfterHandling);
        m_faults.add("GET", "/get_sale.php/", Fault::Refuse, 1000);
        press();
        m_faults.rules.clear();
        const SaleItem one = m_backend->item(m_backend->products.at(0), 1);
        m_cart->addItem(one);
        m_ui->answerSame = SamePurchase::ChargeDifference;
        return one;
    }

    void chargeDifferenceLeavesTheSalesAdjustmentsOut_data() {
        QTest::addColumn<qint64>("discountCents");
        QTest::addColumn<qint64>("surchargeCents");
        QTest::newRow("discount") << qint64(150) << qint64(0);
        QTest::newRow("surcharge") << qint64(0) << qint64(275);
    }
    // A sale finished with a discount or a surcharge, its answer lost; the
    // customer takes one unit more. "Cobrar a diferença" charges that unit at
    // its price: the discount or surcharge was the first sale's, not again.
    void chargeDifferenceLeavesTheSalesAdjustmentsOut() {
        QFETCH(qint64, discountCents);
        QFETCH(qint64, surchargeCents);
        fill();
        m_cart->setDiscount(Money::fromCents(discountCents));
        m_cart->setAdditionalAmount(Money::fromCents(surchargeCents));
        const SaleItem one = finishLostThenOneMore();
        QCOMPARE(m_backend->sales(m_before, QStringLiteral("completed"), false).size(), 1);
        press();
        const QList<const devbackend::Sale*> done =
            m_backend->sales(m_before, QStringLiteral("completed"), false);
        QCOMPARE(done.size(), 2);
        QCOMPARE(Money::fromDouble(done.last()->finalAmount), Money::fromDouble(one.unitPrice));
        QCOMPARE(orphanDrafts(), 0);
    }

    void chargeDifferenceKilledBeforeTheRestIsShown_data() {
        QTest::addColumn<QString>("killAt");
        QTest::newRow("creating the rest") << QStringLiteral("create_sale.php");
        QTest::newRow("finishing the rest") << QStringLiteral("finish_sale.php");
        QTest::newRow("reloading after the rest") << QString();
    }
    // A sale finished, its answer lost; the customer takes one unit more and
    // only the difference is charged, and the program is killed before the
    // seller saw the rest done. The first sale stays the journal's proof of
    // the purchase until then: started again, the whole purchase rung anew
    // is asked about and only the rest charged, never the first sale again.
    void chargeDifferenceKilledBeforeTheRestIsShown() {
        QFETCH(QString, killAt);
        fill();
        const SaleItem one = finishLostThenOneMore();
        QCOMPARE(m_backend->sales(m_before, QStringLiteral("completed"), false).size(), 1);
        if (killAt.isEmpty()) {
            m_duringReload = [this] { killNow(); };
        } else {
            m_killAt = killAt;
            m_killMethod = "POST";
            m_killFault = Fault::DropAfterHandling;
        }
        press();
        QVERIFY(m_dying);

        // Rung anew before the start's notice was read: the press asks.
        restartAfterKill();
        m_ui->answerSame = SamePurchase::ChargeDifference;
        m_ui->readsNotices = false;
        startTill();
        fill();
        m_cart->addItem(one);
        for (int i = 0; i < 3 && !m_cart->saleItems().isEmpty(); ++i) press();
        QVERIFY(m_cart->saleItems().isEmpty());
        Money charged;
        for (const devbackend::Sale* sale :
             m_backend->sales(m_before, QStringLiteral("completed"), false))
            charged += Money::fromDouble(sale->finalAmount);
        const Money purchase =
            Money::fromDouble(m_backend->item(m_backend->products.at(0), 3).unitPrice * 3) +
            Money::fromDouble(m_backend->item(m_backend->products.at(1), 1).unitPrice);
        QCOMPARE(charged, purchase);
        QCOMPARE(orphanDrafts(), 0);
        QVERIFY(m_journal->drafts().isEmpty());
    }

    // The rest refused once: pressed again in the same run, the seller is not
    // asked again about the first sale, the rest is charged, and the first
    // sale leaves the journal with it.
    void chargeDifferenceRefusedOnceIsNotAskedAgain() {
        fill();
        finishLostThenOneMore();
        m_faults.add("POST", "create_sale.php", Fault::Refuse);
        press();
        QCOMPARE(m_ui->askedSame.size(), 1);
        QVERIFY(!m_cart->saleItems().isEmpty());
        QCOMPARE(m_journal->drafts().size(), 1);
        press();
        QCOMPARE(m_ui->askedSame.size(), 1);
        QVERIFY2(m_ui->told(QStringLiteral("Venda finalizada com sucesso!")), qPrintable(said()));
        QCOMPARE(m_backend->sales(m_before, QStringLiteral("completed"), false).size(), 2);
        QVERIFY(m_journal->drafts().isEmpty());
    }

    // A credit sale given up, saved again, whose first request lands later:
    // the next press of a cash sale finds the copy and cancels it.
    void lateCreditCopyCancelledAtACashPress() {
        giveUpCreditAndSaveAgain();
        m_backend->server.carryOutHeldNow();
        QCOMPARE(liveCredit().size(), 2);
        const qint64 copy = liveCredit().last()->id;
        fill();
        press();
        QVERIFY2(toldPart(QStringLiteral("(#%1) e foi cancelada").arg(copy)), qPrintable(said()));
        QCOMPARE(liveCredit().size(), 1);
        QVERIFY2(m_ui->told(QStringLiteral("Venda finalizada com sucesso!")), qPrintable(said()));
    }

    // A credit sale given up as not recorded, the program killed before it
    // was saved again; it lands meanwhile. Started again, the seller is told
    // it is on the account, and the same purchase rung again is asked about,
    // never saved a second time unasked.
    void givenUpCreditTurnedUpAtStartIsAskedAbout() {
        giveUpCredit();
        killNow();
        m_backend->server.carryOutHeldNow();
        QCOMPARE(liveCredit().size(), 1);

        restartAfterKill();
        startTill();
        QVERIFY2(toldPart(QStringLiteral("chegou ao servidor depois")), qPrintable(said()));
        fillCredit();
        press();
        QCOMPARE(m_ui->askedSame.size(), 1);
        QCOMPARE(liveCredit().size(), 1);
        QVERIFY(m_cart->saleItems().isEmpty());
        QVERIFY(m_journal->isEmpty());
    }

    // The purchase saved again after a give-up, the program killed as the
    // answer came; the first request lands meanwhile. Started again, the
    // late one is the copy and is cancelled: one credit sale stays.
    void resentCreditKilledAtItsAnswerCancelsTheLateCopy() {
        giveUpCredit();
        m_killAt = QStringLiteral("create_fiado_sale");
        m_killMethod = "POST";
        m_killFault = Fault::DropAfterHandling;
        press();
        QVERIFY(m_dying);
        m_backend->server.carryOutHeldNow();
        QCOMPARE(liveCredit().size(), 2);

        restartAfterKill();
        startTill();
        QVERIFY2(toldPart(QStringLiteral("e foi cancelada")), qPrintable(said()));
        QCOMPARE(liveCredit().size(), 1);
    }

    // A press made before the till's start had looked (moments after it
    // opened): the start does not tell this run's own attempts as left by
    // an earlier run, and reads nothing for them beside the press.
    void aPressBeforeTheStartIsNoEarlierRunsFinding_data() {
        QTest::addColumn<bool>("credit");
        QTest::newRow("credit sale") << true;
        QTest::newRow("sale creation") << false;
    }
    void aPressBeforeTheStartIsNoEarlierRunsFinding() {
        QFETCH(bool, credit);
        const QString path =
            credit ? QStringLiteral("create_fiado_sale") : QStringLiteral("create_sale.php");
        m_backend->server.setHeldDelay(path, 60'000);
        m_faults.add("POST", path, Fault::HeldLate);
        m_faults.add("GET", "list_sales.php", Fault::Refuse, credit ? 0 : 1000);
        if (credit)
            fillCredit();
        else
            fill();
        press();
        QVERIFY(!m_cart->saleItems().isEmpty());
        startTill();
        QVERIFY2(
            !m_ui->acknowledged.join(' ').contains(QStringLiteral("antes de o programa fechar")),
            qPrintable(m_ui->acknowledged.join(QStringLiteral(" | "))));
    }

    // More than the watch's reads within the day do not end it: a copy that
    // lands after them is still found and cancelled.
    void manyReadsWithinTheDayKeepTheWatch() {
        giveUpCreditAndSaveAgain();
        for (int i = 0; i < late_watch::kWatchReads + 2; ++i)
            awaitTask(SaleCheckout::settleWatch(context()));
        QCOMPARE(m_journal->givenUpCredits().size(), 1);
        m_backend->server.carryOutHeldNow();
        QCOMPARE(liveCredit().size(), 2);
        awaitTask(SaleCheckout::settleWatch(context()));
        QCOMPARE(liveCredit().size(), 1);
        QVERIFY(m_journal->givenUpCredits().isEmpty());
    }

    // A creation the backend refuses moved nothing: the journal keeps nothing of it.
    void refusedCreationLeavesTheJournalEmpty() {
        SaleItem ghost = m_backend->item(m_backend->products.at(0), 1);
        ghost.productId = 987'654'321;
        m_cart->addItem(ghost);
        press();
        QVERIFY2(toldPart(QStringLiteral("Erro ao finalizar venda")), qPrintable(said()));
        QCOMPARE(m_backend->sales(m_before, QStringLiteral("pending"), false).size(), 0);
        QVERIFY(m_journal->isEmpty());
        QVERIFY(m_journal->unknownCreates().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAttemptLife)
#include "tst_attempt_life.moc"
