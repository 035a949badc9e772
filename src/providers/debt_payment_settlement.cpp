/*
 * Settles payments of a customer's credit sales that are journaled with a reference before they
 * are sent. pay first settles what the journal keeps for the customer: settle reads the customer's
 * sales history, and judgeJournaled compares each journaled payment with the records carrying its
 * reference through recordsOf. pay holds when something must be told or another window has a
 * payment pending, and otherwise journals and sends a new attempt. The in-flight set, shared by
 * pay, settle and judgeJournaled, keeps a payment whose request this run still awaits from being
 * judged by a read. Entries leave through leave, either as they are judged or later through
 * acknowledge, acknowledgeAnswer and copiesLookedAt when telling is WhenAcknowledged.
 */
#include "providers/debt_payment_settlement.h"

#include <QDebug>
#include <QSet>
#include <algorithm>

#include "models/sale.h"
#include "models/user.h"
#include "providers/auth_provider.h"
#include "providers/late_watch.h"
#include "providers/provider_registry.h"
#include "providers/sales_changes.h"
#include "utils/attempt_reference.h"
#include "utils/crash_point.h"
#include "utils/failure_detail.h"
#include "utils/ordered_json.h"
#include "utils/outcome.h"

namespace debt_payment {

namespace {

// Attempts whose request this run still awaits: their answer tells.
QSet<QString>& inFlight() {
    // A function-local static, so there is one set for the whole process, built on first use. pay
    // inserts a reference before awaiting the send and removes it after the answer, and settle and
    // judgeJournaled skip any reference found in it.
    static QSet<QString> references;
    return references;
}

using Found = TillJournal::DebtPayment::Found;

// Maps a journaled Found state to the verdict told again. Shown is told as Recorded, and Nothing
// leaves the switch and falls through to Unread.
Verdict verdictOf(Found found) {
    switch (found) {
        case Found::Recorded:
            return Verdict::Recorded;
        case Found::NotRecorded:
            return Verdict::NotRecorded;
        case Found::ArrivedLate:
            return Verdict::ArrivedLate;
        case Found::Shown:
            return Verdict::Recorded;
        case Found::Nothing:
            break;
    }
    return Verdict::Unread;
}

// Removes the journal entry and drops its late-watch state together, so the journal and late_watch
// never disagree on whether a reference is still watched.
void leave(TillJournal& journal, const QString& reference) {
    journal.debtSettled(reference);
    late_watch::forget(reference);
}

// The answer the backend would have given, from the records found.
credit_account::PaymentReport reportOf(const TillJournal::DebtPayment& payment,
                                       const Records& records, const QList<Sale>& history) {
    // One processed-sale entry per own record. An entry is marked completed when its sale in the
    // history has nothing positive left to pay, and partial otherwise, which includes a sale
    // missing from the history.
    OrderedJson processed = OrderedJson::array();
    Money applied;
    for (const Payment& record : records.own) {
        applied += record.amount;
        const auto sale = std::find_if(history.cbegin(), history.cend(),
                                       [&](const Sale& s) { return s.id == record.saleId; });
        const bool paidOff = sale != history.cend() && !sale->remainingAmount.isPositive();
        OrderedJson entry = OrderedJson::object();
        entry.insert(QStringLiteral("sale_id"), record.saleId);
        entry.insert(QStringLiteral("amount_paid"), record.amount.toJson());
        entry.insert(QStringLiteral("status"),
                     paidOff ? QStringLiteral("completed") : QStringLiteral("partial"));
        processed.append(entry);
    }
    DebtPaymentResult shown;
    shown.processedSales = processed;
    // For example, a payment of 50,00 with own records of 30,00 and 15,00 gives applied 45,00 and
    // a remainder of 5,00. A remainder that is not positive is shown as a default Money.
    const Money left = payment.amount - applied;
    shown.remainingPayment = (left.isPositive() ? left : Money()).toJson();
    // What was applied is the debt it met: what is left over is change.
    return credit_account::paymentReport(shown, payment.amount, applied);
}

// "pagamento #58 (R$ 30,00, venda #12)", joined with "e".
QString recordsNamed(const QList<Payment>& records) {
    // One name per record. A single record reads "o pagamento #…"; with more, all but the last are
    // joined by commas and the last by "e". Callers pass a non-empty list (findingText and
    // copiesText check for empty first), since takeLast needs an element.
    QStringList names;
    for (const Payment& r : records)
        names.append(
            QStringLiteral("#%1 (%2, venda #%3)").arg(r.id).arg(r.amount.format()).arg(r.saleId));
    if (names.size() == 1) return QStringLiteral("o pagamento ") + names.first();
    const QString last = names.takeLast();
    return QStringLiteral("os pagamentos ") + names.join(QStringLiteral(", ")) +
           QStringLiteral(" e ") + last;
}

// The send time in local time, day/month/year hour:minute, as the texts below show it.
QString sentText(const TillJournal::DebtPayment& payment) {
    return payment.sentAt.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

}  // namespace

// An empty reference matches nothing and yields empty records. A record whose sale id is zero
// takes the id of the sale it was listed under, so the per-sale test below works on it.
Records recordsOf(const QString& reference, Money amount, const QList<Sale>& history) {
    QList<Payment> carrying;
    if (reference.isEmpty()) return {};
    for (const Sale& sale : history)
        for (Payment p : sale.payments) {
            if (attempt_reference::of(p.notes.value_or(QString())) != reference) continue;
            if (p.saleId == 0) p.saleId = sale.id;
            carrying.append(p);
        }
    // Sorted by creation time, ties broken by id, so the earliest records become the attempt's own
    // and later repeats become copies. For example, with an amount of 50,00 and records of 30,00
    // on sale 12, then 20,00 on sale 14, then 30,00 on sale 12: the first two are own (sum 50,00),
    // and the third is a copy because sale 12 is already paid.
    std::sort(carrying.begin(), carrying.end(), [](const Payment& a, const Payment& b) {
        if (a.createdAt != b.createdAt) return a.createdAt < b.createdAt;
        return a.id < b.id;
    });
    Records records;
    Money own;
    for (const Payment& p : std::as_const(carrying)) {
        const bool saleTwice = std::any_of(records.own.cbegin(), records.own.cend(),
                                           [&](const Payment& o) { return o.saleId == p.saleId; });
        // A record on a new sale is still a copy when adding it would push the own sum past the
        // attempt's amount.
        if (!saleTwice && own + p.amount <= amount) {
            records.own.append(p);
            own += p.amount;
        } else {
            records.copies.append(p);
        }
    }
    return records;
}

// Walks every journaled payment of the customer and writes each change of state to the journal as
// it decides. It returns one finding per payment that has something to say. A payment awaiting its
// answer yields none, and neither does a Shown payment without copies or with the history unread.
QList<Finding> judgeJournaled(TillJournal& journal, qint64 customerId,
                              const std::optional<QList<Sale>>& history, const Clock& clock,
                              Telling telling) {
    QList<Finding> findings;
    // Built once, so every payment of this call is measured against the same instant.
    const late_watch::Now now{clock.now, clock.run};
    // Taken by copy: the local p is updated alongside the journal so that the finding carries the
    // new state.
    for (TillJournal::DebtPayment p : journal.debtPayments(customerId)) {
        if (inFlight().contains(p.reference)) continue;
        // Sent "later" than now: the clock was moved back. It counts from now.
        if (!p.sentAt.isValid() || p.sentAt > clock.now) {
            // For example, sent at 14:00 with the clock now at 13:30 after being set back: sentAt
            // becomes 13:30 here and in the journal, so the grace counts from 13:30.
            p.sentAt = clock.now;
            journal.debtSentAt(p.reference, clock.now);
        }
        Finding f;
        // Without a history the records stay empty, so found() is false and the branches below
        // reach the cases for an unread history.
        if (history) f.records = recordsOf(p.reference, p.amount, *history);
        if (p.found == Found::Shown) {
            // Seen by its seller: only a copy the network made is left to
            // tell, and it leaves once told; with none, at once.
            if (!history) continue;
            if (f.records.copies.isEmpty()) {
                leave(journal, p.reference);
                continue;
            }
            f.verdict = Verdict::Recorded;
            f.report = reportOf(p, f.records, *history);
            f.payment = p;
            findings.append(f);
            continue;
        }
        // Records found win over any earlier state, so a payment given up, or already told as not
        // recorded, turns ArrivedLate as soon as its record appears at a read.
        if (f.records.found()) {
            // Given up, or already told as arrived late: it came after the grace.
            const bool late = p.givenUp || p.found == Found::ArrivedLate;
            f.verdict = late ? Verdict::ArrivedLate : Verdict::Recorded;
            f.report = reportOf(p, f.records, *history);
            p.found = late ? Found::ArrivedLate : Found::Recorded;
            journal.debtFound(p.reference, p.found);
        } else if (p.found != Found::Nothing) {
            // Found before and not yet seen by the seller: told again as it was.
            f.verdict = verdictOf(p.found);
        } else if (!history) {
            f.verdict = Verdict::Unread;
        } else if (p.givenUp) {
            // Counts this read before asking late_watch::over whether the watch has run both its
            // reads and its time.
            ++p.readsSince;
            if (late_watch::over(p.reference, p.sentAt, p.readsSince, now,
                                 TillJournal::kDebtWatchReads)) {
                f.verdict = Verdict::WatchEnded;
                leave(journal, p.reference);
            } else {
                f.verdict = Verdict::Watching;
                journal.debtLookedFor(p.reference);
            }
        } else if (!late_watch::pastGrace(p.reference, p.sentAt, now, clock.grace)) {
            f.verdict = Verdict::NotYetSeen;
        } else {
            f.verdict = Verdict::NotRecorded;
            p.givenUp = true;
            p.readsSince = 0;
            p.found = Found::NotRecorded;
            journal.debtGivenUp(p.reference);
        }
        f.payment = p;
        findings.append(f);
    }
    // With AtOnce the findings just made are acknowledged in this call, so recorded and late
    // payments leave the journal before the caller tells them.
    if (telling == Telling::AtOnce) acknowledge(journal, findings);
    return findings;
}

// Looks each finding's payment up again in the journal and skips it when it is gone. Acknowledging
// twice, or after another step removed the entry, therefore does nothing.
void acknowledge(TillJournal& journal, const QList<Finding>& findings) {
    for (const Finding& f : findings) {
        const QList<TillJournal::DebtPayment> kept = journal.debtPayments(f.payment.customerId);
        const auto entry = std::find_if(
            kept.cbegin(), kept.cend(),
            [&](const TillJournal::DebtPayment& p) { return p.reference == f.payment.reference; });
        if (entry == kept.cend()) continue;
        switch (f.verdict) {
            case Verdict::Recorded:
            case Verdict::ArrivedLate:
                leave(journal, entry->reference);
                break;
            case Verdict::NotRecorded:
                // Told: it is watched on in case it lands late, saying nothing.
                journal.debtFound(entry->reference, Found::Nothing);
                break;
            case Verdict::NotYetSeen:
            case Verdict::Unread:
            case Verdict::Watching:
            case Verdict::WatchEnded:
                break;
        }
    }
}

// Only an entry still in Recorded moves to Shown; an entry of the same reference in any other
// state is left as it is.
void acknowledgeAnswer(TillJournal& journal, const QString& reference) {
    // Kept until the customer's purchases were read for a copy: a program
    // stopped before tells that copy at its next start.
    for (const TillJournal::DebtPayment& p : journal.debtPayments())
        if (p.reference == reference && p.found == Found::Recorded)
            journal.debtFound(reference, Found::Shown);
}

// Ends a Shown attempt once its copies were looked for; an entry in any other state stays.
void copiesLookedAt(TillJournal& journal, const QString& reference) {
    for (const TillJournal::DebtPayment& p : journal.debtPayments())
        if (p.reference == reference && p.found == Found::Shown) leave(journal, reference);
}

// Collects each distinct customer with at least one journaled payment not awaiting its answer,
// reads that customer's history once, and judges all of their payments. When the journal keeps
// nothing for the customer, nothing is read.
QCoro::Task<QList<Finding>> settle(TillJournal& journal, CustomerService service, qint64 customerId,
                                   Clock clock, Telling telling) {
    QList<qint64> customers;
    for (const TillJournal::DebtPayment& p : journal.debtPayments(customerId))
        if (!customers.contains(p.customerId) && !inFlight().contains(p.reference))
            customers.append(p.customerId);
    QList<Finding> findings;
    for (qint64 customer : std::as_const(customers)) {
        const Outcome<CustomerSalesHistory> read =
            co_await attempt(service.getSalesHistory(customer));
        // Reached after the read and before judging changes anything in the journal.
        crash_point::reach("debt.readback");
        std::optional<QList<Sale>> history;
        // A failed request, or a reply whose success is false, leaves the history empty, which
        // judgeJournaled treats as unread.
        if (read.ok() && read.value().success) history = read.value().salesHistory;
        findings += judgeJournaled(journal, customer, history, clock, telling);
    }
    co_return findings;
}

// Settles every customer with WhenAcknowledged, so findings stay in the journal until
// acknowledged. It then keeps only what tellsAtOnce accepts, dropping NotYetSeen, Unread, Watching
// and WatchEnded findings that have no copies.
QCoro::Task<QList<Finding>> watch(TillJournal& journal, CustomerService service, Clock clock) {
    QList<Finding> findings =
        co_await settle(journal, std::move(service), 0, clock, Telling::WhenAcknowledged);
    findings.removeIf([](const Finding& f) { return !tellsAtOnce(f); });
    co_return findings;
}

bool tellsAtOnce(const Finding& f) {
    return f.verdict == Verdict::Recorded || f.verdict == Verdict::NotRecorded ||
           f.verdict == Verdict::ArrivedLate || !f.records.copies.isEmpty();
}

// Only an entry neither given up nor in a found state counts; one Recorded, Shown, NotRecorded or
// watched after giving up does not.
bool awaitsVerdict(TillJournal& journal, qint64 customerId) {
    const QList<TillJournal::DebtPayment> kept = journal.debtPayments(customerId);
    return std::any_of(kept.cbegin(), kept.cend(), [](const TillJournal::DebtPayment& p) {
        return !p.givenUp && p.found == Found::Nothing;
    });
}

// Passes three gates before sending: first settle this till's journaled payments, then check other
// windows' pending payments, and only then journal and send a new attempt.
QCoro::Task<Attempt> pay(TillJournal& journal, CustomerService service, qint64 customerId,
                         QString customerName, QList<qint64> saleIds, Money amount,
                         PaymentMethod method, QString sellerNotes, Clock clock, Telling telling) {
    Attempt a;
    if (!journal.debtPayments(customerId).isEmpty()) {
        a.settled = co_await settle(journal, service, customerId, clock, telling);
        // Any finding other than Watching or WatchEnded holds the payment, NotYetSeen and Unread
        // included, so nothing is sent while an earlier attempt is undecided or must still be
        // told.
        for (const Finding& f : std::as_const(a.settled))
            if (f.verdict != Verdict::Watching && f.verdict != Verdict::WatchEnded) {
                a.kind = Attempt::Kind::Held;
                co_return a;
            }
    }
    // Another window's payment of the customer, as that window keeps it: read
    // here, settled there. Nothing is sent while one may still land; one
    // found recorded is told once and the next press may pay.
    const QList<QPair<QString, TillJournal::DebtPayment>> elsewhere =
        journal.debtPaymentsElsewhere(customerId);
    // One read serves all of the other windows' entries. Each entry adds a text, and the attempt
    // is held whatever the texts say.
    if (!elsewhere.isEmpty()) {
        const Outcome<CustomerSalesHistory> read =
            co_await attempt(service.getSalesHistory(customerId));
        QStringList texts;
        for (const QPair<QString, TillJournal::DebtPayment>& other : elsewhere) {
            const TillJournal::DebtPayment& p = other.second;
            // With the history unreadable, every such entry gets the retry text and nothing is
            // marked.
            if (!read.ok() || !read.value().success) {
                texts << QStringLiteral(
                             "Há um pagamento de %1 deste cliente que %2 enviou e que "
                             "ainda não foi confirmado, e não foi possível consultar o "
                             "servidor. Nada foi enviado; tente novamente.")
                             .arg(p.amount.format(), other.first);
                continue;
            }
            if (recordsOf(p.reference, p.amount, read.value().salesHistory).found()) {
                journal.lookedAtElsewhere(p.reference);
                // The payment of a window that closed unfinished: its customer
                // paid it, whatever else the account still owes.
                texts << (journal.heldByRecord(p.reference)
                              ? QStringLiteral(
                                    "O pagamento de %1 deste cliente, de um caixa que fechou "
                                    "sem terminar e que %2 assumiu, já foi registrado no "
                                    "servidor. Não o receba de novo.")
                              : QStringLiteral(
                                    "O pagamento de %1 deste cliente que %2 enviou já foi "
                                    "registrado no servidor. Nada foi enviado agora: confira "
                                    "a conta do cliente; se ainda houver o que receber, "
                                    "receba de novo."))
                             .arg(p.amount.format(), other.first);
                continue;
            }
            if (journal.debtPaymentKnownOnlyByRecord(p)) {
                // That window let it go (settled there, or gone): told once,
                // the seller who checked the account receives again.
                journal.lookedAtElsewhere(p.reference);
                texts << QStringLiteral(
                             "Há um pagamento de %1 deste cliente, de um caixa que fechou "
                             "sem terminar, que %2 assumiu e que não aparece no servidor. "
                             "Nada foi enviado: confira a conta do cliente e, se ele não "
                             "estiver lá, receba de novo.")
                             .arg(p.amount.format(), other.first);
                continue;
            }
            // Still pending in a live window and, unlike the two cases above, not marked as looked
            // at here.
            texts << QStringLiteral(
                         "Há um pagamento de %1 deste cliente que %2 enviou e que "
                         "ainda não apareceu no servidor. Nada foi enviado: ele é "
                         "conferido naquele caixa; confira-o lá antes de receber "
                         "de novo.")
                         .arg(p.amount.format(), other.first);
        }
        a.kind = Attempt::Kind::Held;
        a.elsewhere = texts.join(QStringLiteral("\n\n"));
        co_return a;
    }
    TillJournal::DebtPayment sent;
    sent.customerId = customerId;
    sent.customerName = customerName;
    sent.saleIds = saleIds;
    sent.amount = amount;
    sent.method = payment_method::code(method);
    // A new reference for each attempt. Appended to the notes, it is carried by the backend's
    // records, and recordsOf finds them by it.
    sent.reference = attempt_reference::make();
    sent.notes = attempt_reference::appendTo(sellerNotes, sent.reference);
    sent.sentAt = clock.now;
    // On disk before it leaves: a kill mid-request is settled at the next
    // start. The customer's given-up payments still looked for count as paid
    // again: arriving now, one would be a second payment.
    journal.debtSending(sent);
    a.reference = sent.reference;
    // From here its grace runs on this run's monotonic clock.
    late_watch::sentNow(sent.reference);
    // In flight from before the await until just after the answer, so a settle or watch running
    // meanwhile leaves this payment to that answer.
    inFlight().insert(sent.reference);
    QCoro::Task<Outcome<DebtPaymentResult>> sending =
        attempt(service.payMultipleDebts(std::move(saleIds), amount, sent.method, sent.notes));
    crash_point::reach("debt.sent");
    Outcome<DebtPaymentResult> paid = co_await std::move(sending);
    inFlight().remove(sent.reference);
    crash_point::reach("debt.answered");
    // Answered: the entry leaves at once, or stays as Recorded for acknowledgeAnswer. Either way
    // sales listeners are raised and journal.saleSettled is called.
    if (paid.ok()) {
        if (telling == Telling::AtOnce) {
            leave(journal, sent.reference);
        } else {
            // Kept, found recorded, until the seller has seen the answer: a
            // restart before that tells it at start.
            journal.debtFound(sent.reference, Found::Recorded);
        }
        a.kind = Attempt::Kind::Answered;
        a.result = std::move(paid.value());
        sales_changes::raise();
        journal.saleSettled();
        co_return a;
    }
    a.failure = paid.error();
    // An unknown outcome keeps the journal entry, no longer in flight, for a later settle or watch
    // to judge by a read.
    if (paid.reason().outcomeUnknown) {
        a.kind = Attempt::Kind::Unknown;
        // It may have been paid: reading the figures again costs little.
        sales_changes::raise();
        co_return a;
    }
    // A failure known to have recorded nothing removes the entry, so the next press can pay
    // without being held.
    leave(journal, sent.reference);
    a.kind = Attempt::Kind::Failed;
    co_return a;
}

// NotYetSeen, Unread and NotRecorded use fixed texts. Only ArrivedLate is composed here, from the
// amount, the send time and, when records were read, their names.
QString findingText(const Finding& finding) {
    const TillJournal::DebtPayment& p = finding.payment;
    switch (finding.verdict) {
        case Verdict::NotYetSeen:
            return credit_account::kPaymentNotYetSeenText;
        case Verdict::Unread:
            return credit_account::kPaymentUnconfirmedText;
        case Verdict::NotRecorded:
            return credit_account::kPaymentNotRecordedText;
        case Verdict::ArrivedLate: {
            // Told again without a read (the account unread): its records go unnamed.
            QString text =
                finding.records.own.isEmpty()
                    ? QStringLiteral(
                          "O pagamento de %1 enviado em %2 e dado como não registrado "
                          "chegou ao servidor depois e está registrado.")
                          .arg(p.amount.format(), sentText(p))
                    : QStringLiteral(
                          "O pagamento de %1 enviado em %2 e dado como não registrado "
                          "chegou ao servidor depois e está registrado: %3.")
                          .arg(p.amount.format(), sentText(p), recordsNamed(finding.records.own));
            // resent picks the closing: another payment received after this one means the customer
            // may have paid twice, so a reversal is asked for rather than a plain warning.
            if (p.resent)
                text += QStringLiteral(
                    " Outro pagamento deste cliente foi recebido depois dele: se o cliente pagou "
                    "uma vez só, peça a quem administra o sistema que estorne o pagamento que "
                    "chegou atrasado.");
            else
                text += QStringLiteral(" Não o receba de novo.");
            return text;
        }
        case Verdict::Recorded:
        case Verdict::Watching:
        case Verdict::WatchEnded:
            break;
    }
    return {};
}

// Returns the text for the first finding that is Unread and given up. Other findings carry their
// own text, so the result is empty without such a finding.
QString heldText(const QList<Finding>& settled) {
    for (const Finding& f : settled)
        if (f.verdict == Verdict::Unread && f.payment.givenUp)
            return QStringLiteral(
                       "Nada foi enviado: não foi possível ler as compras do cliente para "
                       "conferir se o pagamento de %1 enviado em %2, dado como não registrado, "
                       "chegou ao servidor depois. Tente de novo em instantes.")
                .arg(f.payment.amount.format(), sentText(f.payment));
    return {};
}

// Uses "é" for one copy and "são" for more, followed by the copies named.
QString copiesText(Money amount, const QList<Payment>& copies) {
    if (copies.isEmpty()) return {};
    return QStringLiteral(
               "O pagamento de %1 foi registrado duas vezes pelo servidor: a cópia %2 %3. Nada "
               "foi apagado; se o cliente pagou uma vez só, peça a quem administra o sistema que "
               "estorne a cópia.")
        .arg(amount.format(), copies.size() == 1 ? QStringLiteral("é") : QStringLiteral("são"),
             recordsNamed(copies));
}

// Both clocks are taken together, so one judge measures against a single instant. grace keeps its
// default.
Clock clockNow() {
    Clock clock;
    clock.now = credit_account::latePaymentNow();
    clock.run = late_watch::monotonicNow();
    return clock;
}

}  // namespace debt_payment
