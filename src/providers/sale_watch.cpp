// The watch over requests whose answer was lost: what the till looks for at
// its start and before every finish, whatever the customer or the cart.
#include "models/sale.h"
#include "providers/late_watch.h"
#include "providers/sale_checkout.h"
#include "providers/sale_checkout_steps.h"
#include "providers/sale_settlement.h"
#include "providers/sales_provider.h"
#include "services/till_journal.h"
#include "utils/attempt_reference.h"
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

// A late copy no longer open: a credit sale of the customer with the
// attempt's notes and amount, not cancelled, none this till already knew
// (paid off, or paid in part). None when the history cannot be asked.
// Throws when it cannot be read.
QCoro::Task<std::optional<Sale>> findPaidCopy(SaleCheckoutContext c,
                                              TillJournal::UnconfirmedCredit sent) {
    if (!c.customerSales) co_return std::nullopt;
    const QList<Sale> sales = co_await c.customerSales(sent.customerId);
    for (const Sale& sale : sales) {
        if (!sale.notes || *sale.notes != sent.notes || sale.finalAmount != sent.finalAmount)
            continue;
        if (sale.status == QLatin1String("cancelled")) continue;
        if (c.journal->knowsCreditSale(sale.id)) continue;
        co_return sale;
    }
    co_return std::nullopt;
}

// A given-up credit sale that turned up already paid (in full or in part).
void tellPaidCopy(const SaleCheckoutContext& c, const TillJournal::GivenUpCredit& given,
                  const Sale& sale) {
    const QString amount = sale.finalAmount.format();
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

// At the till's start, a credit sale sent before whose outcome is unknown
// (the program was killed with it on its way): looked for and told. Found,
// it stays for that customer's next credit sale, which asks whether its
// cart is that same purchase; not found past the grace, it is given up (and
// watched for); otherwise it waits.
QCoro::Task<> lookForUnconfirmedCredit(SaleCheckoutContext c, TillJournal::UnconfirmedCredit sent) {
    const QString who = customerOf(sent.notes);
    const QString amount = sent.finalAmount.format();
    const Outcome<QList<PendingSale>> found = co_await attempt(findCreditSales(c, sent));
    if (!found.ok()) {
        say(c,
            QStringLiteral("Não foi possível confirmar se a venda fiada de %1 para %2 enviada "
                           "antes foi registrada (%3). Ela será conferida antes de salvar outra "
                           "venda fiada para este cliente.")
                .arg(amount, who, failureDetail(found.reason())),
            Tone::Warning, kFailureMs);
        co_return;
    }
    if (!found.value().isEmpty()) {
        say(c,
            QStringLiteral("A venda fiada de %1 para %2 enviada antes de o programa fechar foi "
                           "registrada (#%3). Não a salve de novo: ao salvar uma venda fiada "
                           "para este cliente, confirme se é a mesma compra.")
                .arg(amount, who)
                .arg(found.value().first().id),
            Tone::Warning, kFailureMs);
        co_return;
    }
    if (!SaleSettlement::pastGrace(c, sent.sentAt)) co_return;
    c.journal->giveUpCredit(sent);
    say(c,
        QStringLiteral("A venda fiada de %1 para %2 enviada antes de o programa fechar não foi "
                       "registrada no servidor. Ela pode ser salva de novo.")
            .arg(amount, who),
        Tone::Warning, kFailureMs);
}

// At the till's start, the drafts of this till and the creations whose
// answer never came: a creation's draft found is kept as a draft, and a
// draft found finished is told. Nothing is cancelled or cleared yet: the
// seller may be about to ring that very purchase again, and the next press
// asks whether the cart is it.
QCoro::Task<> lookAtDrafts(SaleCheckoutContext c) {
    for (const TillJournal::UnknownCreate& create : c.journal->unknownCreates()) {
        const Outcome<QList<qint64>> found =
            co_await attempt(SaleSettlement::findDrafts(create, c.journal->drafts()));
        if (!found.ok() || found.value().isEmpty()) continue;
        for (qint64 id : found.value()) c.journal->addDraft(id);
        c.journal->removeUnknownCreate(create);
    }
    for (qint64 id : c.journal->drafts()) {
        if (c.cart && c.cart->currentSaleId() == id) continue;
        const SaleSettlement::SaleRead read = co_await SaleSettlement::readSale(id);
        if (read.state != SaleSettlement::SaleState::Completed || !c.cart) continue;
        say(c,
            QStringLiteral("A venda #%1 (%2) já havia sido finalizada antes de o programa "
                           "fechar. Se o cliente ainda estiver aqui, não a cobre de novo.")
                .arg(id)
                .arg(SaleSettlement::summarize(id, read.sale, *c.cart).finalAmount.format()),
            Tone::Warning, kFailureMs);
    }
}

}  // namespace

namespace sale_checkout_steps {

// Credit sales the seller was told were not recorded, turned up late: one
// saved again since is a second debt and is cancelled like a twin while it
// is open (named with what to do when that fails, or once it is paid); one
// never saved again is the purchase's only record and stays, the seller
// told not to save it again. Each read that finds nothing counts; the watch
// ends after a day and enough reads. A read that fails leaves them to the
// next one. Hands back one never saved again that turned up: the cart in
// credit mode may be that purchase.
QCoro::Task<std::optional<PendingSale>> settleGivenUpCredits(SaleCheckoutContext c,
                                                             qint64 customerId) {
    std::optional<PendingSale> turnedUp;
    if (!c.journal || !c.openCreditSales) co_return turnedUp;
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
            const Outcome<std::optional<Sale>> paid = co_await attempt(findPaidCopy(c, given.sent));
            if (!paid.ok()) co_return turnedUp;
            if (paid.value()) {
                tellPaidCopy(c, given, *paid.value());
                c.journal->addKnownCreditSale(paid.value()->id);
                c.journal->forgetGivenUpCredit(given.sent);
                if (!given.resent) c.journal->creditResent(customerId, given.sent.finalAmount);
                continue;
            }
            c.journal->lookedForGivenUpCredit(given.sent);
            if (late_watch::over(given.sent.sentAt, given.laterReads + 1, SaleSettlement::nowOf(c)))
                c.journal->forgetGivenUpCredit(given.sent);
            continue;
        }
        if (late.size() > 1 && !carriesReference(given.sent.notes)) {
            const std::optional<PendingSale> chosen = co_await chooseCreditSale(c, late);
            if (!chosen) {
                // None is taken or cancelled and the entry waits; a cart not
                // saved again since may be that very purchase.
                if (!given.resent && !turnedUp) turnedUp = late.first();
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
                if (!turnedUp) turnedUp = sale;
                c.journal->addKnownCreditSale(sale.id);
                c.journal->creditResent(customerId, given.sent.finalAmount);
                say(c,
                    QStringLiteral("A venda fiada de %1 dada como não registrada chegou ao "
                                   "servidor depois (#%2) e está na conta do cliente. Não a salve "
                                   "de novo.")
                        .arg(amount)
                        .arg(sale.id),
                    Tone::Warning, kFailureMs);
                continue;
            }
            const SaleSettlement::SaleRead after = co_await SaleSettlement::cancelDraft(sale.id);
            if (after.state == SaleSettlement::SaleState::Cancelled ||
                after.state == SaleSettlement::SaleState::Gone) {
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
    if (!c.journal) co_return turnedUp;
    c.journal->clampFutureTimes(SaleSettlement::nowOf(c));
    QList<qint64> customers;
    for (const TillJournal::GivenUpCredit& given : c.journal->givenUpCredits())
        if (!customers.contains(given.sent.customerId)) customers.append(given.sent.customerId);
    for (qint64 customer : std::as_const(customers))
        if (const std::optional<PendingSale> sale = co_await settleGivenUpCredits(c, customer))
            turnedUp.append({customer, *sale});
    if (!atStart) co_return turnedUp;
    if (c.openCreditSales)
        for (const TillJournal::UnconfirmedCredit& sent : c.journal->unconfirmedCredits())
            co_await lookForUnconfirmedCredit(c, sent);
    co_await lookAtDrafts(c);
    co_return turnedUp;
}
