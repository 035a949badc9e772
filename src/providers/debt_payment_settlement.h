#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

#include "models/payment.h"
#include "models/payment_method.h"
#include "services/credit_account_rules.h"
#include "services/customer_service.h"
#include "services/till_journal.h"
#include "utils/money.h"

struct Sale;

// Payments over a customer's credit sales, known by their own record: each
// is written to the till's journal with its attempt's reference before it
// is sent, carries that reference in its notes, and is judged only by a
// payment record that bears it, never by the debt's total (another till may
// have moved it). An attempt whose answer told nothing stays in the journal
// until a read shows its record, or a read past the grace shows none; then
// it is still looked for at later reads, for a day, in case it arrives late.
namespace debt_payment {

// The payment records of one attempt in a customer's purchases.
struct Records {
    QList<Payment> own;     // what the attempt paid, one record per sale
    QList<Payment> copies;  // the same attempt carried out again by the backend
    bool found() const { return !own.isEmpty(); }
};
// The records of `history` whose notes carry `reference`, oldest first; a
// record joins the attempt's own while its sale is not paid twice and their
// sum stays within `amount`, otherwise it is a copy.
Records recordsOf(const QString& reference, Money amount, const QList<Sale>& history);

// What a read of the customer's purchases says of one journaled payment.
enum class Verdict {
    Recorded,     // its record is there
    NotYetSeen,   // not there, but read within the grace: it may still arrive
    NotRecorded,  // not there, read past the grace: the seller may pay again
    Unread,       // the purchases could not be read (one given up stays given up)
    ArrivedLate,  // given up earlier, its record turned up since
    Watching,     // given up, still not there
    WatchEnded,   // given up a day and many reads ago: no longer looked for
};
struct Finding {
    TillJournal::DebtPayment payment;
    Verdict verdict = Verdict::Unread;
    Records records;
    credit_account::PaymentReport report;  // when recorded: what the answer would have said
};

// How long after it was sent a payment may still be on its way, and the
// clocks it is measured by (late_watch): `run`, this run's monotonic clock,
// times a payment this run sent; `now` (UTC) one an earlier run sent. A
// clock without `run` judges everything by `now`. One given up is watched
// as late_watch says.
struct Clock {
    std::chrono::milliseconds grace = credit_account::kLatePaymentGrace;
    QDateTime now;
    std::optional<std::chrono::milliseconds> run{};
};
// The production grace, now by credit_account::latePaymentNow() and this
// run's monotonic clock.
Clock clockNow();

// When a payment whose fate is found (recorded, not recorded, arrived late)
// leaves the journal. AtOnce: as it is judged, for a caller that tells it
// in the same step. WhenAcknowledged: it stays, found, until the seller has
// seen it (acknowledge): every judge until then tells it again, and so does
// the next start when the program stops first.
enum class Telling { AtOnce, WhenAcknowledged };

// Judges the journaled payments of `customerId` by `history` (none: it
// could not be read) and keeps the journal to what is still to be looked
// for. A send time in the future counts as now (and is kept as now), and a
// watch ends by late_watch::over after TillJournal::kDebtWatchReads reads.
// A payment whose request this run still awaits is left to its own answer.
QList<Finding> judgeJournaled(TillJournal& journal, qint64 customerId,
                              const std::optional<QList<Sale>>& history, const Clock& clock,
                              Telling telling = Telling::AtOnce);

// The seller has seen these findings (a message shown, a dialog's
// "Entendi"): a payment recorded or arrived late leaves the journal, one not
// recorded is watched on, quietly.
void acknowledge(TillJournal& journal, const QList<Finding>& findings);
// The seller has seen what the answer to the attempt of `reference` said:
// the attempt stays until its copies were looked for (copiesLookedAt), after
// a read of the customer's purchases and any copy told.
void acknowledgeAnswer(TillJournal& journal, const QString& reference);
void copiesLookedAt(TillJournal& journal, const QString& reference);

// Reads the customer's purchases and judges as above; nothing is read when
// the journal keeps nothing of the customer. customerId 0: every customer
// the journal keeps a payment of, each read once.
QCoro::Task<QList<Finding>> settle(TillJournal& journal, CustomerService service, qint64 customerId,
                                   Clock clock, Telling telling = Telling::AtOnce);

// The watch the till runs at every press: every payment the journal keeps
// whose request is not awaited in this run (given up and watched, found and
// not yet told, or left unknown) is looked for, each customer read once.
// What the seller must hear of at once: findings recorded, not recorded or
// arrived late, or with copies (tellsAtOnce), kept until acknowledged.
QCoro::Task<QList<Finding>> watch(TillJournal& journal, CustomerService service, Clock clock);
bool tellsAtOnce(const Finding& finding);

// A payment still waiting for its verdict: nothing more is paid for that
// customer until a read gives one.
bool awaitsVerdict(TillJournal& journal, qint64 customerId);

// What one attempt to pay came to.
struct Attempt {
    enum class Kind {
        Answered,  // recorded, the backend's answer in `result`
        Failed,    // not recorded (refused, not sent): `failure`
        Unknown,   // no answer told: it waits in the journal for a read
        Held,      // not sent: settling first found something the seller must hear
    };
    Kind kind = Kind::Failed;
    std::optional<DebtPaymentResult> result;
    QString failure;
    QString reference;
    QList<Finding> settled;  // what settling first found
    // Held for another window's payment of the customer: what the seller reads.
    QString elsewhere{};
};

// Settles the customer's journaled payments first (one read, only when the
// journal keeps one), then journals this attempt with a new reference and
// sends it, `sellerNotes` followed by the reference. Held when a payment is
// still waiting, one given up has just turned up, a finding is still to be
// told, or the purchases could not be read to look for them (one given up
// may have landed since). `telling` is how what settling finds, and the
// answer, leave the journal: WhenAcknowledged keeps an answered attempt,
// found recorded, until the caller has shown the answer (acknowledgeAnswer).
QCoro::Task<Attempt> pay(TillJournal& journal, CustomerService service, qint64 customerId,
                         QString customerName, QList<qint64> saleIds, Money amount,
                         PaymentMethod method, QString sellerNotes, Clock clock,
                         Telling telling = Telling::AtOnce);

// What the seller reads of a finding (empty for Recorded, whose message is
// the report, and for Watching and WatchEnded, which say nothing).
QString findingText(const Finding& finding);
// Why "Receber" sent nothing when what held it says nothing of its own
// (a payment given up and still watched whose account could not be read:
// arriving since, it would be paid twice); empty when the findings tell.
QString heldText(const QList<Finding>& settled);
// The copies of an attempt, named: empty without copies.
QString copiesText(Money amount, const QList<Payment>& copies);

}  // namespace debt_payment
