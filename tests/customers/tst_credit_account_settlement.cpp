// Debt payments known by their own record: the reference in the notes, the
// records that bear it, the journal that keeps an unconfirmed payment
// across pages and restarts, and the verdicts of a read by elapsed time and
// by count of reads.
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "models/payment.h"
#include "models/sale.h"
#include "providers/debt_payment_settlement.h"
#include "providers/late_watch.h"
#include "services/till_journal.h"
#include "utils/attempt_reference.h"

using debt_payment::Telling;
using debt_payment::Verdict;
using Found = TillJournal::DebtPayment::Found;

namespace {

const QString kRef = QStringLiteral("5997f196615b");
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2026-03-05T12:00:00Z"), Qt::ISODate);

Payment record(qint64 id, qint64 saleId, qint64 cents, const QString& notes, int second = 0) {
    return Payment{.id = id,
                   .saleId = saleId,
                   .amount = Money::fromCents(cents),
                   .paymentMethod = QStringLiteral("dinheiro"),
                   .notes = notes,
                   .createdAt = DateTime::utc(2026, 3, 5, 11, 59, second)};
}

Sale sale(qint64 id, qint64 remainingCents, QList<Payment> payments) {
    Sale s;
    s.id = id;
    s.remainingAmount = Money::fromCents(remainingCents);
    s.payments = std::move(payments);
    return s;
}

TillJournal::DebtPayment sent(qint64 cents, qint64 msAgo) {
    TillJournal::DebtPayment p;
    p.customerId = 1;
    p.customerName = QStringLiteral("Maria");
    p.saleIds = {11, 12};
    p.amount = Money::fromCents(cents);
    p.method = QStringLiteral("dinheiro");
    p.reference = kRef;
    p.notes = attempt_reference::appendTo(QStringLiteral("na loja"), kRef);
    p.sentAt = kNow.addMSecs(-msAgo);
    return p;
}

debt_payment::Clock at(const QDateTime& now) {
    debt_payment::Clock clock;
    clock.now = now;
    return clock;
}

QList<qint64> ids(const QList<Payment>& records) {
    QList<qint64> list;
    for (const Payment& p : records) list.append(p.id);
    return list;
}

}  // namespace

class TestCreditAccountSettlement : public QObject {
    Q_OBJECT

private slots:
    void referenceInNotes_data() {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("shown");
        QTest::newRow("after the seller's text")
            << "na loja (ref. 5997f196615b)" << kRef << "na loja";
        QTest::newRow("alone") << "(ref. 5997f196615b)" << kRef << "";
        QTest::newRow("trimmed around by the backend")
            << "  na loja  (ref. 5997f196615b)  " << kRef << "  na loja";
        QTest::newRow("credit sale note")
            << "Venda fiada criada via app - Cliente: Ana (ref. 0123456789ab)"
            << "0123456789ab"
            << "Venda fiada criada via app - Cliente: Ana";
        QTest::newRow("not at the end") << "(ref. 5997f196615b) troco"
                                        << ""
                                        << "(ref. 5997f196615b) troco";
        QTest::newRow("capitals are not ours") << "x (ref. 5997F196615B)"
                                               << ""
                                               << "x (ref. 5997F196615B)";
        QTest::newRow("too short") << "x (ref. 5997f19661)"
                                   << ""
                                   << "x (ref. 5997f19661)";
        QTest::newRow("glued to the text") << "x(ref. 5997f196615b)"
                                           << ""
                                           << "x(ref. 5997f196615b)";
    }
    void referenceInNotes() {
        QFETCH(QString, notes);
        QFETCH(QString, reference);
        QFETCH(QString, shown);
        QCOMPARE(attempt_reference::of(notes), reference);
        QCOMPARE(attempt_reference::withoutReference(notes), shown);
        const QString made = attempt_reference::make();
        QCOMPARE(attempt_reference::of(attempt_reference::appendTo(QStringLiteral("a"), made)),
                 made);
        QCOMPARE(attempt_reference::appendTo(QString(), kRef),
                 QStringLiteral("(ref. ") + kRef + ')');
    }

    // Only a record that bears the reference is the payment; one the backend
    // carried out again is a copy, named by its record.
    void recordsByReference_data() {
        QTest::addColumn<QList<Sale>>("history");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QList<qint64>>("own");
        QTest::addColumn<QList<qint64>>("copies");
        const QString mine = QStringLiteral("(ref. ") + kRef + ')';
        QTest::newRow("another till's payment of the same amount is not this one")
            << QList<Sale>{sale(11, 4000, {record(41, 11, 3000, "(ref. 00000000000a)")}),
                           sale(12, 5000, {record(42, 12, 3000, "")})}
            << qint64(3000) << QList<qint64>{} << QList<qint64>{};
        QTest::newRow("spread over two sales")
            << QList<Sale>{sale(11, 0, {record(41, 11, 7000, mine)}),
                           sale(12, 4000, {record(42, 12, 1000, mine)})}
            << qint64(8000) << QList<qint64>{41, 42} << QList<qint64>{};
        QTest::newRow("carried out twice on one sale")
            << QList<Sale>{sale(11, 1000,
                                {record(41, 11, 3000, mine), record(43, 11, 3000, mine, 1)})}
            << qint64(3000) << QList<qint64>{41} << QList<qint64>{43};
        QTest::newRow("the copy paid the next sale")
            << QList<Sale>{sale(11, 0, {record(41, 11, 3000, mine)}),
                           sale(12, 2000, {record(42, 12, 3000, mine)})}
            << qint64(3000) << QList<qint64>{41} << QList<qint64>{42};
        QTest::newRow("the seller's notes before it")
            << QList<Sale>{sale(11, 0, {record(41, 11, 3000, "troco depois " + mine)})}
            << qint64(5000) << QList<qint64>{41} << QList<qint64>{};
    }
    void recordsByReference() {
        QFETCH(QList<Sale>, history);
        QFETCH(qint64, cents);
        QFETCH(QList<qint64>, own);
        QFETCH(QList<qint64>, copies);
        const debt_payment::Records found =
            debt_payment::recordsOf(kRef, Money::fromCents(cents), history);
        QCOMPARE(ids(found.own), own);
        QCOMPARE(ids(found.copies), copies);
    }

    // One read of the purchases: the record decides; without it, the
    // payment is "not recorded" only once it can no longer be on its way.
    void verdictOfOneRead_data() {
        QTest::addColumn<qint64>("sentMsAgo");  // negative: "sent" in the future
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("read");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<int>("kept");  // 0 gone, 1 waiting, 2 given up and watched
        const qint64 grace = credit_account::kLatePaymentGrace.count();
        QTest::newRow("its record") << qint64(0) << true << true << int(Verdict::Recorded) << 0;
        QTest::newRow("at once, nothing")
            << qint64(0) << false << true << int(Verdict::NotYetSeen) << 1;
        QTest::newRow("a millisecond inside the grace")
            << grace - 1 << false << true << int(Verdict::NotYetSeen) << 1;
        QTest::newRow("at the grace") << grace << false << true << int(Verdict::NotRecorded) << 2;
        QTest::newRow("unread") << grace * 10 << false << false << int(Verdict::Unread) << 1;
        QTest::newRow("clock moved back a day")
            << qint64(-24 * 3600 * 1000) << false << true << int(Verdict::NotYetSeen) << 1;
    }
    void verdictOfOneRead() {
        QFETCH(qint64, sentMsAgo);
        QFETCH(bool, found);
        QFETCH(bool, read);
        QFETCH(int, verdict);
        QFETCH(int, kept);
        QCOMPARE(credit_account::kLatePaymentGrace,
                 std::chrono::milliseconds(std::chrono::minutes(3)));
        TillJournal journal;
        journal.putDebtPayment(sent(3000, sentMsAgo));
        // The debt went down by R$ 30,00 either way: another till's payment.
        QList<Sale> history{sale(11, 4000, {record(40, 11, 3000, "")})};
        if (found) history.first().payments.append(record(41, 11, 3000, sent(3000, 0).notes));
        const QList<debt_payment::Finding> findings = debt_payment::judgeJournaled(
            journal, 1, read ? std::optional(history) : std::nullopt, at(kNow));
        QCOMPARE(findings.size(), 1);
        QCOMPARE(int(findings.first().verdict), verdict);
        const QList<TillJournal::DebtPayment> left = journal.debtPayments(1);
        QCOMPARE(left.isEmpty() ? 0 : left.first().givenUp ? 2 : 1, kept);
        QCOMPARE(debt_payment::awaitsVerdict(journal, 1), kept == 1);
        if (found)
            QCOMPARE(findings.first().report.chips, (QStringList{"✓ 0 quitadas", "◐ 1 parcial"}));
    }

    // A clock moved back leaves the send time at "now": the customer is
    // free once the grace has passed from there, not a day later.
    void clockMovedBackBlocksOnlyTheGrace() {
        TillJournal journal;
        journal.putDebtPayment(sent(3000, -24 * 3600 * 1000));
        debt_payment::judgeJournaled(journal, 1, QList<Sale>{}, at(kNow));
        const QList<debt_payment::Finding> later = debt_payment::judgeJournaled(
            journal, 1, QList<Sale>{},
            at(kNow.addMSecs(credit_account::kLatePaymentGrace.count())));
        QCOMPARE(int(later.first().verdict), int(Verdict::NotRecorded));
        QVERIFY(!debt_payment::awaitsVerdict(journal, 1));
    }

    // Given up, it is still looked for: found late it is told (with what to
    // do when it was paid again); the watch ends after a day AND a number of
    // reads, so a clock moved a day ahead does not drop it at once.
    void watchAfterGivingUp() {
        TillJournal journal;
        TillJournal::DebtPayment p = sent(3000, credit_account::kLatePaymentGrace.count());
        journal.putDebtPayment(p);
        QCOMPARE(
            int(debt_payment::judgeJournaled(journal, 1, QList<Sale>{}, at(kNow)).first().verdict),
            int(Verdict::NotRecorded));
        const QDateTime dayAhead = kNow.addDays(2);
        for (int read = 1; read < TillJournal::kDebtWatchReads; ++read)
            QCOMPARE(int(debt_payment::judgeJournaled(journal, 1, QList<Sale>{}, at(dayAhead))
                             .first()
                             .verdict),
                     int(Verdict::Watching));
        // A later payment of the customer was sent meanwhile; then it arrives.
        TillJournal::DebtPayment kept = journal.debtPayments(1).first();
        kept.resent = true;
        journal.putDebtPayment(kept);
        const QList<Sale> late{sale(11, 1000, {record(77, 11, 3000, p.notes)})};
        const debt_payment::Finding arrived =
            debt_payment::judgeJournaled(journal, 1, late, at(dayAhead)).first();
        QCOMPARE(int(arrived.verdict), int(Verdict::ArrivedLate));
        const QString text = debt_payment::findingText(arrived);
        QVERIFY2(text.contains(QStringLiteral("o pagamento #77 (R$ 30,00, venda #11)")),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("estorne")), qPrintable(text));
        QVERIFY(journal.debtPayments(1).isEmpty());

        // Never found: it ends at the last read of the count, past the day.
        journal.putDebtPayment(p);
        debt_payment::judgeJournaled(journal, 1, QList<Sale>{}, at(kNow));
        for (int read = 1; read < TillJournal::kDebtWatchReads; ++read)
            debt_payment::judgeJournaled(journal, 1, QList<Sale>{}, at(dayAhead));
        QCOMPARE(journal.debtPayments(1).size(), 1);
        QCOMPARE(int(debt_payment::judgeJournaled(journal, 1, QList<Sale>{}, at(dayAhead))
                         .first()
                         .verdict),
                 int(Verdict::WatchEnded));
        QVERIFY(journal.debtPayments(1).isEmpty());
    }

    // The copy is named by its record.
    void copyIsNamed() {
        QCOMPARE(
            debt_payment::copiesText(Money::fromCents(3000), {record(43, 11, 3000, QString())}),
            QStringLiteral("O pagamento de R$ 30,00 foi registrado duas vezes pelo servidor: "
                           "a cópia é o pagamento #43 (R$ 30,00, venda #11). Nada foi "
                           "apagado; se o cliente pagou uma vez só, peça a quem administra o "
                           "sistema que estorne a cópia."));
        QVERIFY(debt_payment::copiesText(Money::fromCents(3000), {}).isEmpty());
    }

    // On disk before the request leaves: a new program (a restart, a kill)
    // finds every field, and a till that is gone is taken over.
    void journalKeepsItAcrossRestart() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("caixa.json"));
        TillJournal::DebtPayment p = sent(3000, 0);
        p.givenUp = true;
        p.resent = true;
        p.readsSince = 3;
        p.found = Found::ArrivedLate;
        {
            TillJournal first(path);
            first.putDebtPayment(p);
            QVERIFY(first.lastWriteOk());
        }
        TillJournal next(path);
        const QList<TillJournal::DebtPayment> found = next.debtPayments();
        QCOMPARE(found.size(), 1);
        const TillJournal::DebtPayment& got = found.first();
        QCOMPARE(got.customerId, p.customerId);
        QCOMPARE(got.customerName, p.customerName);
        QCOMPARE(got.saleIds, p.saleIds);
        QCOMPARE(got.amount, p.amount);
        QCOMPARE(got.method, p.method);
        QCOMPARE(got.notes, p.notes);
        QCOMPARE(got.reference, p.reference);
        QCOMPARE(got.sentAt, p.sentAt);
        QVERIFY(got.givenUp && got.resent);
        QCOMPARE(got.readsSince, 3);
        QCOMPARE(got.found, Found::ArrivedLate);
        next.debtSettled(kRef);
        QVERIFY(next.debtPayments().isEmpty());
    }

    // A fate found by a judge that tells it in a dialog stays in the journal,
    // on disk, until the seller has seen it: a program stopped with the
    // dialog open tells it again at the next start, even with the account
    // unread then. Seen, a recorded one leaves and one not recorded is
    // watched on, quietly.
    void foundStaysUntilAcknowledged_data() {
        QTest::addColumn<bool>("givenUp");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<bool>("watchedAfter");
        QTest::newRow("recorded") << false << true << int(Verdict::Recorded) << false;
        QTest::newRow("not recorded") << false << false << int(Verdict::NotRecorded) << true;
        QTest::newRow("arrived late") << true << true << int(Verdict::ArrivedLate) << false;
    }
    void foundStaysUntilAcknowledged() {
        QFETCH(bool, givenUp);
        QFETCH(bool, found);
        QFETCH(int, verdict);
        QFETCH(bool, watchedAfter);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("caixa.json"));
        TillJournal::DebtPayment p = sent(3000, credit_account::kLatePaymentGrace.count());
        p.givenUp = givenUp;
        const QList<Sale> history{
            sale(11, 4000, {record(41, 11, 3000, found ? p.notes : QString())})};
        {
            TillJournal first(path);
            first.putDebtPayment(p);
            const QList<debt_payment::Finding> told = debt_payment::judgeJournaled(
                first, 1, history, at(kNow), Telling::WhenAcknowledged);
            QCOMPARE(int(told.first().verdict), verdict);
            QVERIFY(!debt_payment::awaitsVerdict(first, 1));
            // The program stops here, the dialog open.
        }
        TillJournal next(path);
        QCOMPARE(next.debtPayments(1).size(), 1);
        QVERIFY(next.debtPayments(1).first().found != Found::Nothing);
        const QList<debt_payment::Finding> again = debt_payment::judgeJournaled(
            next, 1, std::nullopt, at(kNow), Telling::WhenAcknowledged);
        QCOMPARE(int(again.first().verdict), verdict);
        QVERIFY(!debt_payment::findingText(again.first()).isEmpty() ||
                verdict == int(Verdict::Recorded));
        debt_payment::acknowledge(next, again);
        QCOMPARE(next.debtPayments(1).size(), watchedAfter ? 1 : 0);
        if (watchedAfter)
            QCOMPARE(int(debt_payment::judgeJournaled(next, 1, QList<Sale>{}, at(kNow),
                                                      Telling::WhenAcknowledged)
                             .first()
                             .verdict),
                     int(Verdict::Watching));
    }

    // Inside the run that sent it, a payment is timed on the monotonic clock:
    // the wall clock moved a day ahead 1.5 s after sending does not make it
    // "not recorded". One an earlier run sent is judged by the wall clock.
    void clockMovedAheadInsideTheRun_data() {
        QTest::addColumn<bool>("thisRun");
        QTest::addColumn<int>("verdict");
        QTest::newRow("sent by this run") << true << int(Verdict::NotYetSeen);
        QTest::newRow("sent by an earlier run") << false << int(Verdict::NotRecorded);
    }
    void clockMovedAheadInsideTheRun() {
        QFETCH(bool, thisRun);
        QFETCH(int, verdict);
        std::chrono::milliseconds run{5'000'000};
        late_watch::setMonotonicClock([&run] { return run; });
        TillJournal journal;
        journal.putDebtPayment(sent(3000, 0));
        if (thisRun) late_watch::sentNow(kRef);
        run += std::chrono::milliseconds(1500);
        debt_payment::Clock clock = at(kNow.addDays(1));
        clock.run = late_watch::monotonicNow();
        const QList<debt_payment::Finding> findings =
            debt_payment::judgeJournaled(journal, 1, QList<Sale>{}, clock);
        late_watch::forget(kRef);
        late_watch::setMonotonicClock({});
        QCOMPARE(int(findings.first().verdict), verdict);
        QCOMPARE(debt_payment::awaitsVerdict(journal, 1), thisRun);
    }

    // A phase this program does not know is not guessed at: the entry is
    // not this program's and the file is set aside, never read as settled.
    void unknownFoundPhaseIsRefused() {
        QJsonObject o{{"customer_id", 1},
                      {"customer_name", "Maria"},
                      {"sale_ids", QJsonArray{11}},
                      {"cents", 3000},
                      {"method", "dinheiro"},
                      {"notes", "x"},
                      {"reference", kRef},
                      {"sent_at", "2026-03-05T12:00:00Z"},
                      {"given_up", false},
                      {"resent", false},
                      {"reads", 0}};
        TillJournal::Contents read;
        QVERIFY(TillJournal::readDebtPayment(o, read));
        QCOMPARE(read.debtPayments.last().found, Found::Nothing);
        o.insert(QStringLiteral("found"), QStringLiteral("recorded"));
        QVERIFY(TillJournal::readDebtPayment(o, read));
        QCOMPARE(read.debtPayments.last().found, Found::Recorded);
        o.insert(QStringLiteral("found"), QStringLiteral("told"));
        QVERIFY(!TillJournal::readDebtPayment(o, read));
    }
};

QTEST_GUILESS_MAIN(TestCreditAccountSettlement)
#include "tst_credit_account_settlement.moc"
