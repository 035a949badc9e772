// Two windows of one till (one login, one computer) on one journal folder,
// against the real stand-in backend: window A is killed with money on its
// way, window B presses next and takes A's file over, and A is started again
// while B runs. Judged by what each seller was shown and what the backend
// holds, never by the journal's own flags.
#include <QTest>
#include <algorithm>

#include "await_task.h"
#include "providers/debt_payment_settlement.h"
#include "till_backend.h"

using namespace till;

namespace {

// The scripted seller, keeping what the notice dialog showed.
class Seller : public TillSeller {
public:
    using TillSeller::TillSeller;
    QStringList acknowledged;
    QCoro::Task<bool> acknowledgeFindings(QStringList findings) override {
        acknowledged += findings;
        co_return co_await TillSeller::acknowledgeFindings(std::move(findings));
    }
    QString all() const { return (messages + acknowledged).join(QStringLiteral(" | ")); }
    bool toldAll(const QStringList& parts) const {
        const QString shown = all();
        return std::all_of(parts.cbegin(), parts.cend(),
                           [&](const QString& part) { return shown.contains(part); });
    }
};

// One window: its seller, its cart and its journal on the shared folder.
struct Window {
    Window(Backend& backend, const QString& path)
        : ui(backend.server),
          journal(std::make_unique<TillJournal>(path)),
          userId(backend.userId) {}
    Seller ui;
    SalesProvider cart;
    std::unique_ptr<TillJournal> journal;
    qint64 userId = 0;

    SaleCheckoutContext context() { return contextFor(cart, ui, journal.get(), userId); }
    void start() { awaitTask(SaleCheckout::settleWatch(context(), true)); }
    void press() {
        ui.attemptStart = ui.messages.size();
        awaitTask(SaleCheckout::finalizeSale(context()));
    }
    // Killed: its lock goes with the process, its file stays as it was.
    void kill() { journal.reset(); }
};

enum class Kind { Credit, Finished, Debt, Pix };

debt_payment::Clock debtClock() {
    debt_payment::Clock c;
    c.grace = kCheckoutLateGrace;
    c.now = tillWallNow();
    return c;
}

}  // namespace

Q_DECLARE_METATYPE(Kind)

class TestTillTwoWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<Backend> m_backend;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    QSet<qint64> m_before;
    FaultPlan m_faults;

    void fill(SalesProvider& cart) {
        cart.addItem(m_backend->item(m_backend->products.at(0), 2));
        cart.addItem(m_backend->item(m_backend->products.at(1), 1));
    }
    // Another customer's cart: none of the products above.
    void fillOther(SalesProvider& cart) {
        cart.addItem(m_backend->item(m_backend->products.at(2), 1));
    }
    void fillCredit(SalesProvider& cart) {
        cart.addItem(m_backend->item(m_backend->products.at(0), 3));
        cart.setFiadoMode({{"id", m_backend->customerId}, {"name", m_backend->customerName}},
                          {{"available", 1'000'000.0}});
    }
    void hold(const QString& path) {
        m_backend->server.setHeldDelay(path, 60'000);
        m_faults.add("POST", path, Fault::HeldLate);
    }
    double paidOnCredit() const {
        double paid = 0;
        for (const devbackend::Sale& s : m_backend->server.state().sales)
            if (s.fiado && !m_before.contains(s.id)) paid += s.totalPaid();
        return paid;
    }
    int completed() {
        return int(m_backend->sales(m_before, QStringLiteral("completed"), false).size());
    }

private slots:
    void init() {
        clockShift() = std::chrono::milliseconds(0);
        wallClockMoved() = std::chrono::milliseconds(0);
        replyWait() = std::chrono::seconds(60);
        m_backend = std::make_unique<Backend>();
        QVERIFY(m_backend->start());
        QVERIFY(m_backend->products.size() >= 3);
        m_before = m_backend->saleIds();
        m_dir = std::make_unique<QTemporaryDir>();
        m_path = m_dir->filePath(QStringLiteral("caixa.json"));
        m_faults = {};
        // A held answer times out as soon as the backend holds the request,
        // which lands only when the test lets it (carryOutHeldNow).
        m_backend->server.setFaultSwitch([this](const QByteArray& method, const QString& path) {
            return timeOutHeldAnswers(m_backend->server, m_faults.take(method, path), path);
        });
    }
    void cleanup() {
        m_backend->server.setFaultSwitch({});
        m_backend.reset();
    }

    // Window A is killed with each kind of money on its way; B presses for
    // its own, different customer; A is started again while B runs. B's
    // seller hears of A's entry and is never asked whether B's cart is A's
    // purchase; A's seller is told at its start what was taken and by which
    // window; and ringing A's purchase again, at A or at B, sends nothing
    // twice.
    //
    // B either ran before A died, or was opened after: then its start took
    // A's file as a restart would, and A, started again while B runs, is
    // still told.
    void killedWindowsAttemptIsToldToBothAndNeverSentTwice_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("bOpenedAfter");
        for (const bool after : {false, true}) {
            const char* when = after ? ", B opened after" : "";
            QTest::addRow("credit sale in flight%s", when) << Kind::Credit << after;
            QTest::addRow("sale finished, not yet shown%s", when) << Kind::Finished << after;
            QTest::addRow("debt payment in flight%s", when) << Kind::Debt << after;
            QTest::addRow("paid PIX on screen%s", when) << Kind::Pix << after;
        }
    }
    void killedWindowsAttemptIsToldToBothAndNeverSentTwice() {
        QFETCH(Kind, kind);
        QFETCH(bool, bOpenedAfter);
        auto a = std::make_unique<Window>(*m_backend, m_path);
        auto b = std::make_unique<Window>(*m_backend, m_path);
        a->start();
        b->start();

        // What A had on its way when it died, and what names it to a seller.
        QStringList named;
        QList<qint64> debtSales;
        Money debtAmount;
        QString pixId;
        switch (kind) {
            case Kind::Credit: {
                hold(QStringLiteral("create_fiado_sale"));
                fillCredit(a->cart);
                named << a->cart.finalMoney().format() << m_backend->customerName;
                a->press();
                QVERIFY2(a->ui.all().contains(QStringLiteral("ainda não apareceu")),
                         qPrintable(a->ui.all()));
                break;
            }
            case Kind::Finished: {
                fill(a->cart);
                hold(QStringLiteral("finish_sale.php"));
                a->press();
                QCOMPARE(m_backend->sales(m_before, QStringLiteral("pending"), false).size(), 1);
                named << QStringLiteral("venda #%1")
                             .arg(m_backend->sales(m_before, QStringLiteral("pending"), false)
                                      .first()
                                      ->id);
                break;
            }
            case Kind::Debt: {
                // An open credit sale of the customer, saved by B.
                fillCredit(b->cart);
                b->press();
                QCOMPARE(liveCreditSales(*m_backend, m_before).size(), 1);
                const devbackend::Sale* owed = liveCreditSales(*m_backend, m_before).first();
                debtSales = {owed->id};
                debtAmount = Money::fromCents(std::llround(owed->finalAmount * 100) / 2);
                hold(QStringLiteral("customer_credit"));
                const debt_payment::Attempt paid = awaitTask(debt_payment::pay(
                    *a->journal, CustomerService(replyWait()), m_backend->customerId,
                    m_backend->customerName, debtSales, debtAmount, PaymentMethod::Cash, QString(),
                    debtClock(), debt_payment::Telling::WhenAcknowledged));
                QCOMPARE(int(paid.kind), int(debt_payment::Attempt::Kind::Unknown));
                named << debtAmount.format() << m_backend->customerName;
                break;
            }
            case Kind::Pix: {
                fill(a->cart);
                a->ui.methods = {PaymentMethod::MercadoPago};
                // The customer pays; the program dies with the approval on screen.
                a->ui.killed = true;
                a->press();
                QCOMPARE(m_backend->server.paymentProvider().payments.size(), 1);
                pixId = QString::number(m_backend->server.paymentProvider().payments.firstKey());
                named << QStringLiteral("pagamento %1").arg(pixId);
                break;
            }
        }
        a->kill();
        // What was held on its way lands now.
        m_backend->server.carryOutHeldNow();
        if (bOpenedAfter) {
            // Closed with nothing pending, and opened again.
            b->kill();
            b = std::make_unique<Window>(*m_backend, m_path);
            b->start();
        }

        // B's next press, for its own customer, takes A's file over.
        fillOther(b->cart);
        const int completedBefore = completed();
        b->press();
        QVERIFY2(b->ui.askedSame.isEmpty(), qPrintable(b->ui.all()));
        QVERIFY2(b->cart.saleItems().isEmpty(), qPrintable(b->ui.all()));
        QCOMPARE(completed(), completedBefore + 1);
        // Opened after, B's start told its seller as a restart does.
        if (!bOpenedAfter) QVERIFY2(b->ui.toldAll(named), qPrintable(b->ui.all()));
        // Opened after, B cannot tell A's PIX from its own before a restart:
        // its start named it as this till's, and it is offered as one.
        if (!pixId.isEmpty() && !bOpenedAfter)
            for (const QList<ApprovedPix>& offered : std::as_const(b->ui.offers))
                for (const ApprovedPix& p : offered) QVERIFY(p.paymentId != pixId);

        // A comes back while B runs: told what was taken and by which window.
        a = std::make_unique<Window>(*m_backend, m_path);
        a->start();
        QVERIFY2(a->ui.toldAll(named + QStringList{QStringLiteral("assumiu"),
                                                   QStringLiteral("caixa aberto às")}),
                 qPrintable(a->ui.all()));

        // A's seller rings the purchase again: nothing goes twice.
        switch (kind) {
            case Kind::Credit:
                fillCredit(a->cart);
                a->press();
                QCOMPARE(liveCreditSales(*m_backend, m_before).size(), 1);
                break;
            case Kind::Finished:
                fill(a->cart);
                a->press();
                QCOMPARE(completed(), 2);
                QVERIFY(a->cart.saleItems().isEmpty());
                break;
            case Kind::Debt: {
                const debt_payment::Attempt again = awaitTask(debt_payment::pay(
                    *a->journal, CustomerService(replyWait()), m_backend->customerId,
                    m_backend->customerName, debtSales, debtAmount, PaymentMethod::Cash, QString(),
                    debtClock(), debt_payment::Telling::WhenAcknowledged));
                QCOMPARE(int(again.kind), int(debt_payment::Attempt::Kind::Held));
                QVERIFY2(again.elsewhere.contains(QStringLiteral("já foi registrado")),
                         qPrintable(again.elsewhere));
                QCOMPARE(Money::fromDouble(paidOnCredit()), debtAmount);
                break;
            }
            case Kind::Pix: {
                // Rung here, the seller hears that B keeps a PIX that may pay
                // it, and nothing is charged.
                fill(a->cart);
                const int sales = completed();
                a->press();
                QCOMPARE(completed(), sales);
                QCOMPARE(a->ui.pixCreated, 0);
                QVERIFY2(a->ui.toldAll({QStringLiteral("pagamento %1").arg(pixId),
                                        QStringLiteral("pode ser o pagamento desta compra")}),
                         qPrintable(a->ui.all()));
                // Rung at B, where it is kept: the PIX is offered for that
                // purchase and carried once.
                fill(b->cart);
                b->press();
                QVERIFY(b->cart.saleItems().isEmpty());
                QCOMPARE(m_backend->pixUses().value(pixId), 1);
                break;
            }
        }

        // Settled at A by a press that ended (the cart cleared as the
        // purchase already made): told no more. Held there instead, it is
        // told at every start until a press at A settles it.
        const bool settledAtA = kind == Kind::Credit || kind == Kind::Finished;
        Window c(*m_backend, m_path);
        c.start();
        QVERIFY2(c.ui.all().contains(QStringLiteral("assumiu as pendências dele")) != settledAtA,
                 qPrintable(c.ui.all()));
    }
};

QTEST_GUILESS_MAIN(TestTillTwoWindows)
#include "tst_till_two_windows.moc"
