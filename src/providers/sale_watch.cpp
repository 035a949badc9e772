// The watch over requests whose answer was lost: what the till looks for at
// its start and before every finish, whatever the customer or the cart.
#include "models/sale.h"
#include "providers/late_watch.h"
#include "providers/sale_checkout.h"
#include "providers/sale_checkout_steps.h"
#include "providers/sale_settlement.h"
#include "providers/sales_history_text.h"
#include "providers/sales_provider.h"
#include "services/till_journal.h"
#include "utils/attempt_reference.h"
#include "utils/crash_point.h"
#include "utils/failure_detail.h"
#include "utils/money.h"
#include "utils/outcome.h"

using namespace sale_checkout_steps;

namespace {

// The customer's name as the credit sale's notes carry it.
QString customerOf(const QString& notes) {
    static const QString kBefore = QStringLiteral("Cliente: ");
    const qsizetype from = notes.indexOf(kBefore);
    if (from < 0) return QStringLiteral("cliente");
    return attempt_reference::withoutReference(notes.mid(from + kBefore.size()));
}

// A late copy of the attempt in the customer's history: a credit sale with
// the attempt's notes and amount, not cancelled, none this till already
// knew. Whether it is paid is its own record's to say (coveredByItsPayments):
// one that landed after the open sales were read is still open. None when
// the history cannot be asked. Throws when it cannot be read.
QCoro::Task<std::optional<Sale>> findCopyInHistory(SaleCheckoutContext c,
                                                   TillJournal::UnconfirmedCredit sent) {
    if (!c.customerSales) co_return std::nullopt;
    const QList<Sale> sales = co_await c.customerSales(sent.customerId);
    for (const Sale& sale : sales) {
        if (!sale.notes || *sale.notes != sent.notes || sale.finalAmount != sent.finalAmount)
            continue;
        if (sale.isCancelled()) continue;
        if (c.journal->knowsCreditSale(sale.id)) continue;
        co_return sale;
    }
    co_return std::nullopt;
}

// Paid, by the copy's own payments: a record that owes nothing.
bool coveredByItsPayments(const Sale& sale) {
    return sale.totalPaid >= sale.finalAmount && !sale.remainingAmount.isPositive();
}

PendingSale stillOpen(const Sale& sale) {
    PendingSale record;
    record.id = sale.id;
    record.remainingAmount = sale.remainingAmount;
    record.saleDate = sale.saleDate;
    record.notes = sale.notes;
    return record;
}

// A given-up credit sale that turned up already paid off.
void tellPaidCopy(const SaleCheckoutContext& c, const TillJournal::GivenUpCredit& given,
                  const Sale& sale) {
    const QString amount = sale.finalAmount.format();
    if (given.twin) {
        say(c,
            QStringLiteral("A venda fiada foi registrada duas vezes pelo servidor e o cliente já "
                           "pagou %1 pela cópia #%2: devolva %1 ao cliente e cancele a venda #%2 "
                           "no histórico de vendas.")
                .arg(sale.totalPaid.format())
                .arg(sale.id),
            Tone::Danger, kFailureMs);
        return;
    }
    if (!given.resent) {
        say(c,
            QStringLiteral("A venda fiada de %1 dada como não registrada chegou ao servidor "
                           "depois (#%2) e já recebeu pagamento. Ela é a única desta compra: não "
                           "a salve de novo.")
                .arg(amount)
                .arg(sale.id),
            Tone::Warning, kFailureMs);
        return;
    }
    say(c,
        QStringLiteral("A venda fiada de %1 dada como não registrada chegou ao servidor depois "
                       "(#%2), quando já havia sido salva de novo, e o cliente já pagou %3 por "
                       "ela: a mesma compra foi cobrada duas vezes. Devolva %3 ao cliente e "
                       "cancele a venda #%2 no histórico de vendas.")
            .arg(amount)
            .arg(sale.id)
            .arg(sale.totalPaid.format()),
        Tone::Danger, kFailureMs);
}

// What the till's start found, told in one message the seller acknowledges;
// the sales and credit sales it names as done leave the journal only once
// the seller pressed "Entendi", so a program stopped with the notice open
// tells them again.
struct StartFindings {
    QStringList texts;
    QList<qint64> finishedOnAcknowledge;
    QList<TillJournal::UnconfirmedCredit> savedOnAcknowledge;
    QStringList pixRefundedOnAcknowledge;
    QList<qint64> cancelsOnAcknowledge;
};

// At the till's start, a credit sale whose end its seller never saw: answered
// before the program stopped, or of unknown outcome (stopped with it on its
// way), which is looked for. Saved, the seller is told its number, once; the
// entry stays for the customer's next credit sale, which asks whether its
// cart is that same purchase. Not found past the grace, it is given
// up (and watched for); otherwise the seller hears it is still being looked
// for, before anything is sold again.
QCoro::Task<> lookForUnconfirmedCredit(SaleCheckoutContext c, TillJournal::UnconfirmedCredit sent,
                                       StartFindings& findings) {
    const QString who = customerOf(sent.notes);
    const QString amount = sent.finalAmount.format();
    auto saved = [&](qint64 id) {
        findings.texts.append(QStringLiteral("A venda fiada de %1 para %2 foi salva (#%3) antes "
                                             "de o programa fechar. Não a salve de novo.")
                                  .arg(amount, who)
                                  .arg(id));
        findings.savedOnAcknowledge.append(sent);
    };
    if (sent.savedId > 0) {
        if (!sent.told) saved(sent.savedId);
        co_return;
    }
    const Outcome<QList<PendingSale>> found = co_await attempt(findCreditRecord(c, sent));
    crash_point::reach("startup.credit-read");
    if (!found.ok()) {
        findings.texts.append(
            QStringLiteral("Não foi possível confirmar se a venda fiada de %1 para %2 enviada "
                           "antes de o programa fechar foi registrada (%3). Ela será conferida "
                           "antes de salvar outra venda fiada para este cliente; não a salve de "
                           "novo antes disso.")
                .arg(amount, who, failureDetail(found.reason())));
        co_return;
    }
    const QList<PendingSale>& records = found.value();
    if (records.size() > 1 && !carriesReference(sent.notes)) {
        // Written by an older version: only the seller can tell which is
        // this till's, at that customer's next credit sale.
        findings.texts.append(
            QStringLiteral("A venda fiada de %1 para %2 enviada antes de o programa fechar pode "
                           "estar entre %3 vendas iguais na conta do cliente. Ela será conferida "
                           "antes de salvar outra venda fiada para este cliente.")
                .arg(amount, who)
                .arg(records.size()));
        co_return;
    }
    if (!records.isEmpty()) {
        c.journal->creditAnswered(sent, records.first().id);
        co_await undoTwins(c, sent, records.first().id, records);
        saved(records.first().id);
        co_return;
    }
    if (!SaleSettlement::pastGrace(c, attempt_reference::of(sent.notes), sent.sentAt)) {
        findings.texts.append(
            QStringLiteral("A venda fiada de %1 para %2 enviada antes de o programa fechar ainda "
                           "não apareceu no servidor, mas pode estar a caminho. Ela será "
                           "conferida antes de salvar outra venda fiada para este cliente; não a "
                           "salve de novo antes disso.")
                .arg(amount, who));
        co_return;
    }
    c.journal->giveUpCredit(sent);
    findings.texts.append(
        QStringLiteral("A venda fiada de %1 para %2 enviada antes de o programa fechar não foi "
                       "registrada no servidor. Ela pode ser salva de novo.")
            .arg(amount, who));
}

// A draft of an earlier run that could not be read at the start: what the
// journal holds of it (its amount where a creation kept it, the PIX shown
// for it), so the seller knows what may already be paid before ringing.
QString unreadDraftText(const SaleCheckoutContext& c, qint64 id, const QString& failure) {
    std::optional<Money> amount;
    for (const TillJournal::UnknownCreate& create : c.journal->unknownCreates())
        if (create.createdId == id) amount = create.finalAmount;
    QString text = QStringLiteral(
                       "Não foi possível conferir a venda #%1%2 deixada antes de o "
                       "programa fechar (%3): ela pode já ter sido finalizada.")
                       .arg(id)
                       .arg(amount ? QStringLiteral(" (%1)").arg(amount->format()) : QString())
                       .arg(failure);
    Money paid, shown;
    for (const TillJournal::Pix& pix : c.journal->pix()) {
        if (pix.reference != QString::number(id)) continue;
        (pix.approved ? paid : shown) += pix.amount;
    }
    if (paid.isPositive())
        text += QStringLiteral(" O cliente já pagou %1 por PIX nela.").arg(paid.format());
    if (shown.isPositive())
        text += QStringLiteral(
                    " Um PIX de %1 foi mostrado ao cliente para ela e pode ter sido "
                    "pago.")
                    .arg(shown.format());
    return text + QStringLiteral(
                      " Ela será conferida antes da próxima venda; se o cliente ainda "
                      "estiver aqui, não a cobre de novo antes disso.");
}

// At the till's start, the drafts of this till and the creations whose end
// its seller never saw. A creation answered before the program stopped has
// its copies (a request delivered twice) looked for; one whose answer never
// came has its draft looked for, kept as a draft when found. Drafts found
// finished, still open or unreadable are told. Nothing is cancelled yet: an
// open draft is the next press's to settle. A finished one is settled by
// the seller's "Entendi" (the notice says not to charge it again): a cart
// rung later is never asked whether it is that purchase.
QCoro::Task<> lookAtDrafts(SaleCheckoutContext c, StartFindings& findings) {
    for (const TillJournal::UnknownCreate& create : c.journal->unknownCreates()) {
        // Sent by a press made before the start had looked: that press
        // settles it.
        if (c.journal->writtenThisRun(create.reference)) continue;
        QList<qint64> excluded = c.journal->drafts();
        if (create.createdId > 0) excluded.append(create.createdId);
        const Outcome<QList<qint64>> found =
            co_await attempt(SaleSettlement::findDrafts(create, excluded));
        crash_point::reach("startup.create-read");
        const QString amount = create.finalAmount.format();
        if (!found.ok()) {
            if (create.createdId == 0)
                findings.texts.append(
                    QStringLiteral("Não foi possível conferir a venda de %1 enviada antes de o "
                                   "programa fechar (%2). Ela será conferida antes da próxima "
                                   "venda; nada será cobrado antes disso.")
                        .arg(amount, failureDetail(found.reason())));
            continue;
        }
        for (qint64 id : found.value()) c.journal->addDraft(id);
        if (create.createdId > 0 || !found.value().isEmpty()) {
            c.journal->createSettled(create);
            continue;
        }
        findings.texts.append(
            SaleSettlement::pastGrace(c, create.reference, create.sentAt)
                ? QStringLiteral("A venda de %1 enviada antes de o programa fechar não chegou a "
                                 "ser criada no servidor. Nada foi cobrado por ela.")
                      .arg(amount)
                : QStringLiteral("A venda de %1 enviada antes de o programa fechar ainda não "
                                 "apareceu no servidor. Ela será conferida antes da próxima "
                                 "venda; nada será cobrado antes disso.")
                      .arg(amount));
    }
    for (qint64 id : c.journal->drafts()) {
        if (c.cart && c.cart->currentSaleId() == id) continue;
        const SaleSettlement::SaleRead read = co_await SaleSettlement::readSale(id);
        crash_point::reach("startup.draft-read");
        // A PIX a finished sale carries is that sale's for good, cancelled
        // since or not: never offered again, nor named as unclaimed.
        if (read.state == SaleSettlement::SaleState::Completed)
            c.journal->saleFinished(id, SaleSettlement::providerIdsOf(read.sale));
        if (read.state == SaleSettlement::SaleState::Cancelled) {
            if (const QString refund = SaleSettlement::pixOfCancelledSale(c, id, read.sale);
                !refund.isEmpty())
                findings.texts.append(refund);
        }
        if (!c.cart) continue;
        if (read.state == SaleSettlement::SaleState::Unreadable) {
            findings.texts.append(unreadDraftText(c, id, read.failure));
            continue;
        }
        const QString amount =
            SaleSettlement::summarize(id, read.sale, *c.cart).finalAmount.format();
        if (read.state == SaleSettlement::SaleState::Completed) {
            const SaleSettlement::PixBeside beside = SaleSettlement::pixPaidBeside(c, id);
            findings.texts.append(
                QStringLiteral("A venda #%1 (%2) já havia sido finalizada antes de o programa "
                               "fechar. Se o cliente ainda estiver aqui, não a cobre de novo.")
                    .arg(id)
                    .arg(amount) +
                SaleSettlement::cashNote(c.journal, id) + beside.refund);
            findings.finishedOnAcknowledge.append(id);
            findings.pixRefundedOnAcknowledge += beside.ids;
        } else if (read.state == SaleSettlement::SaleState::Pending)
            findings.texts.append(
                QStringLiteral("A venda #%1 (%2) foi criada antes de o programa fechar, mas não "
                               "foi finalizada: nada foi cobrado por ela. Ela será cancelada "
                               "antes da próxima venda.")
                    .arg(id)
                    .arg(amount));
    }
}

// At the till's start, the sales cancelled from the history whose outcome
// the seller never read: the cancel may have gone through with a PIX still
// to hand back, or not at all.
QCoro::Task<> lookAtCancels(SaleCheckoutContext c, StartFindings& findings) {
    for (const TillJournal::SaleCancel& cancel : c.journal->cancels()) {
        // Its screen is still telling it.
        if (c.journal->cancelSentThisRun(cancel.saleId)) continue;
        const SaleSettlement::SaleRead read = co_await SaleSettlement::readSale(cancel.saleId);
        const QString id = QString::number(cancel.saleId);
        using State = SaleSettlement::SaleState;
        if (read.state == State::Cancelled ||
            (cancel.answered && read.state == State::Unreadable)) {
            QString text =
                QStringLiteral("A venda #%1 foi cancelada antes de o programa fechar.").arg(id);
            if (cancel.stockLowered) text += QStringLiteral(" Estoque restaurado.");
            findings.texts.append(text + sales_history_text::pixRefund(cancel.pixToRefund));
        } else if (read.state == State::Unreadable) {
            const QString refund =
                cancel.pixToRefund.isPositive()
                    ? QStringLiteral(
                          "se ela estiver cancelada, devolva ao cliente o PIX de %1 "
                          "pago nela; se não, ")
                          .arg(cancel.pixToRefund.format())
                    : QString();
            findings.texts.append(
                QStringLiteral("Não foi possível conferir se a venda #%1 foi cancelada antes de o "
                               "programa fechar (%2). Confira no histórico de vendas: %3você "
                               "pode cancelá-la de novo.")
                    .arg(id, read.failure, refund));
            continue;
        } else if (read.state == State::Gone) {
            findings.texts.append(
                QStringLiteral("A venda #%1, cujo cancelamento foi pedido antes de o programa "
                               "fechar, não está mais no servidor.")
                    .arg(id));
        } else {
            findings.texts.append(
                QStringLiteral("O cancelamento da venda #%1, pedido antes de o programa fechar, "
                               "não foi feito: a venda continua valendo. Você pode cancelá-la "
                               "de novo no histórico de vendas.")
                    .arg(id));
        }
        findings.cancelsOnAcknowledge.append(cancel.saleId);
    }
}

}  // namespace

namespace sale_checkout_steps {

// Credit sales the seller was told were not recorded, turned up late: one
// saved again since is a second debt and is cancelled like a twin while it
// is open (named with what to do when that fails, or once it is paid); one
// never saved again is the purchase's only record and stays, the seller
// told not to save it again. A copy is judged by its own record: paid only
// when its own payments cover it, open otherwise (one that landed between
// the read of the open sales and that of the history included). Copies the
// network made of an answered attempt whose cancel did not go through
// (`twin`) are cancelled here too, at every press and start, until that is
// done or they are gone. An entry ends when its copy is cancelled or told
// paid; each read that finds nothing counts, and the watch ends after a day
// and enough reads. A read that fails leaves them to the next one. Hands
// back one never saved again that turned up: the cart in credit mode may be
// that purchase.
QCoro::Task<std::optional<SaleCheckout::TurnedUpCredit>> settleGivenUpCredits(SaleCheckoutContext c,
                                                                              qint64 customerId) {
    std::optional<SaleCheckout::TurnedUpCredit> turnedUp;
    if (!c.openCreditSales) co_return turnedUp;
    const QList<TillJournal::GivenUpCredit> entries = c.journal->givenUpCredits(customerId);
    for (const TillJournal::GivenUpCredit& entry : entries) {
        // As it stands now: an earlier one turning up marks the others resent.
        TillJournal::GivenUpCredit given = entry;
        for (const TillJournal::GivenUpCredit& now : c.journal->givenUpCredits(customerId))
            if (now.sent.sameAttempt(entry.sent)) given = now;
        const Outcome<QList<PendingSale>> read = co_await attempt(findCreditSales(c, given.sent));
        if (!read.ok()) co_return turnedUp;
        QList<PendingSale> late = read.value();
        if (late.isEmpty()) {
            const Outcome<std::optional<Sale>> copy =
                co_await attempt(findCopyInHistory(c, given.sent));
            if (!copy.ok()) co_return turnedUp;
            const std::optional<Sale>& found = copy.value();
            if (found && !coveredByItsPayments(*found)) {
                // Landed after the open sales were read, or paid in part:
                // still open, settled as those are.
                late = {stillOpen(*found)};
            } else if (found) {
                tellPaidCopy(c, given, *found);
                // Never saved again: the cart may be that very purchase.
                if (!given.resent && !turnedUp)
                    turnedUp = SaleCheckout::TurnedUpCredit{customerId, stillOpen(*found),
                                                            given.sent.finalAmount};
                if (given.resent) {
                    c.journal->addKnownCreditSale(found->id);
                    c.journal->forgetGivenUpCredit(given.sent);
                } else {
                    c.journal->givenUpTurnedUp(given.sent, found->id);
                }
                continue;
            } else if (given.twin && c.customerSales) {
                // The copy seen open is cancelled now (in the history).
                c.journal->forgetGivenUpCredit(given.sent);
                continue;
            } else {
                c.journal->lookedForGivenUpCredit(given.sent);
                if (late_watch::over(given.sent.sentAt, given.laterReads + 1,
                                     SaleSettlement::nowOf(c)))
                    c.journal->forgetGivenUpCredit(given.sent);
                continue;
            }
        }
        if (late.size() > 1 && !carriesReference(given.sent.notes)) {
            const std::optional<PendingSale> chosen = co_await chooseCreditSale(c, late);
            if (!chosen) {
                // None is taken or cancelled and the entry waits; a cart not
                // saved again since may be that very purchase.
                if (!given.resent && !turnedUp)
                    turnedUp = SaleCheckout::TurnedUpCredit{customerId, late.first(),
                                                            given.sent.finalAmount};
                say(c,
                    QStringLiteral("Há %1 vendas fiadas iguais de %2 na conta do cliente e uma "
                                   "delas pode ser a venda dada como não registrada; nenhuma foi "
                                   "alterada. Confira a conta do cliente antes de salvar outra.")
                        .arg(late.size())
                        .arg(late.first().remainingAmount.format()),
                    Tone::Warning, kFailureMs);
                continue;
            }
            late = {*chosen};
        }
        bool settled = true;
        for (const PendingSale& sale : std::as_const(late)) {
            const QString amount = sale.remainingAmount.format();
            if (!given.resent) {
                // The purchase's record: later attempts at it (given up
                // too) are copies if they turn up.
                if (!turnedUp)
                    turnedUp =
                        SaleCheckout::TurnedUpCredit{customerId, sale, given.sent.finalAmount};
                say(c,
                    QStringLiteral("A venda fiada de %1 dada como não registrada chegou ao "
                                   "servidor depois (#%2) e está na conta do cliente. Não a salve "
                                   "de novo.")
                        .arg(amount)
                        .arg(sale.id),
                    Tone::Warning, kFailureMs);
                c.journal->givenUpTurnedUp(given.sent, sale.id);
                continue;
            }
            const SaleSettlement::SaleRead after = co_await SaleSettlement::cancelDraft(sale.id);
            const bool cancelled = after.state == SaleSettlement::SaleState::Cancelled ||
                                   after.state == SaleSettlement::SaleState::Gone;
            if (given.twin) {
                // Made by the network, not by a seller: named as a copy.
                settled = settled && cancelled;
                say(c,
                    cancelled ? twinCancelledText(sale.id, sale.remainingAmount)
                              : twinLeftOpenText(sale.id, sale.remainingAmount),
                    cancelled ? Tone::Warning : Tone::Danger, kFailureMs);
                continue;
            }
            if (cancelled) {
                say(c,
                    QStringLiteral("A venda fiada de %1 dada como não registrada chegou ao "
                                   "servidor depois (#%2) e foi cancelada: ela já havia sido "
                                   "salva de novo.")
                        .arg(amount)
                        .arg(sale.id),
                    Tone::Warning, kFailureMs);
            } else {
                settled = false;
                say(c,
                    QStringLiteral("A venda fiada de %1 dada como não registrada chegou ao "
                                   "servidor depois (#%2), mas ela já havia sido salva de novo: "
                                   "cancele a venda #%2 no histórico de vendas. Se o cliente já "
                                   "a pagou, devolva o que ele pagou por ela.")
                        .arg(amount)
                        .arg(sale.id),
                    Tone::Danger, kFailureMs);
            }
        }
        if (settled) c.journal->forgetGivenUpCredit(given.sent);
    }
    co_return turnedUp;
}

}  // namespace sale_checkout_steps

QCoro::Task<QList<SaleCheckout::TurnedUpCredit>> SaleCheckout::settleWatch(SaleCheckoutContext c,
                                                                           bool atStart) {
    QList<TurnedUpCredit> turnedUp;
    c.journal->clampFutureTimes(SaleSettlement::nowOf(c));
    StartFindings findings;
    // At a start, the attempts on their way first: one found saved was the
    // purchase sent again, so that a given-up attempt at it turning up late
    // is a copy to cancel, not the purchase's record.
    if (atStart && c.openCreditSales)
        for (const TillJournal::UnconfirmedCredit& sent : c.journal->unconfirmedCredits())
            if (!c.journal->writtenThisRun(attempt_reference::of(sent.notes)))
                co_await lookForUnconfirmedCredit(c, sent, findings);
    QList<qint64> customers;
    for (const TillJournal::GivenUpCredit& given : c.journal->givenUpCredits())
        if (!customers.contains(given.sent.customerId)) customers.append(given.sent.customerId);
    for (qint64 customer : std::as_const(customers))
        if (const std::optional<TurnedUpCredit> late = co_await settleGivenUpCredits(c, customer))
            turnedUp.append(*late);
    if (!atStart) co_return turnedUp;
    co_await lookAtDrafts(c, findings);
    co_await lookAtCancels(c, findings);
    // What a window that left kept, taken over by another: the window that
    // comes back learns it here, with the window that took it.
    const QList<TillJournal::TakenNotice> taken = c.journal->takenOverNotices(true);
    for (const TillJournal::TakenNotice& notice : taken) findings.texts.append(notice.text);
    if (findings.texts.isEmpty() || !alive(c)) co_return turnedUp;
    crash_point::reach("startup.before-told");
    const bool read = co_await c.ui->acknowledgeFindings(findings.texts);
    crash_point::reach("startup.acknowledged");
    // Read, a sale or credit sale named as done is no longer the till's to
    // settle: no later start tells it and no later cart is asked about it.
    if (read) {
        for (const QString& id : std::as_const(findings.pixRefundedOnAcknowledge))
            c.journal->forgetPix(id);
        c.journal->findingsAcknowledged(findings.finishedOnAcknowledge,
                                        findings.savedOnAcknowledge);
        c.journal->takenOverTold(taken);
        for (qint64 id : std::as_const(findings.cancelsOnAcknowledge)) c.journal->cancelShown(id);
    }
    co_return turnedUp;
}
