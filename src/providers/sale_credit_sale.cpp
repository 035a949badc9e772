#include "providers/late_watch.h"
#include "providers/sale_checkout.h"
#include "providers/sale_checkout_steps.h"
#include "providers/sale_settlement.h"
#include "providers/sales_changes.h"
#include "providers/sales_provider.h"
#include "services/api_service.h"
#include "services/till_journal.h"
#include "utils/app_exception.h"
#include "utils/attempt_reference.h"
#include "utils/crash_point.h"
#include "utils/failure_detail.h"
#include "utils/money.h"
#include "utils/outcome.h"

using namespace sale_checkout_steps;

namespace {

// What one press sells on credit.
struct CreditCart {
    QVariantMap customer;
    qint64 customerId = 0;
    bool idOk = false;
    Money available;
    Money finalAmount;
    QString notes;  // with this attempt's reference
};

// The earlier credit sale as the seller is asked about it, with its lines;
// none when they cannot be read (`failure` says why).
QCoro::Task<std::optional<FinishedSaleSummary>> creditSummary(SaleCheckoutContext c,
                                                              PendingSale found, Money amount,
                                                              QString& failure) {
    const SaleSettlement::SaleRead read = co_await SaleSettlement::readSale(found.id);
    FinishedSaleSummary summary = SaleSettlement::summarize(
        found.id, read.sale.isObject() ? read.sale : OrderedJson::object(), *c.cart);
    if (summary.lines.isEmpty()) {
        failure = read.failure.isEmpty() ? QStringLiteral("a venda veio sem itens") : read.failure;
        co_return std::nullopt;
    }
    summary.finalAmount = amount;
    summary.credit = true;
    co_return summary;
}

// Saved: the cart clears and the seller sees the completed dialog. Only then
// does the attempt leave the journal: a program stopped before that point
// tells it at the next start instead of letting it be entered again.
QCoro::Task<> completeCreditSale(SaleCheckoutContext c, OrderedJson data,
                                 std::optional<TillJournal::UnconfirmedCredit> attempt) {
    c.cart->clearCart();
    sales_changes::raise();
    co_await reload(c);
    crash_point::reach("credit.reloaded");
    if (!alive(c)) co_return;
    c.ui->showMessage(QStringLiteral("Venda fiada salva com sucesso!"), Tone::Success, kSuccessMs);
    c.ui->showFiadoSaleCompletedDialog(std::move(data));
    crash_point::reach("credit.told");
    if (attempt) c.journal->creditShown(*attempt);
    c.journal->saleSettled();
}

// An earlier credit sale of the customer, of the cart's amount, turned out
// recorded: the cart may be that purchase entered again (after a restart,
// say). Only the seller can tell, and the safe answer saves nothing more.
// True when the cart is another purchase, to be sent now. `attempt`, the
// journal's entry of that earlier sale, ends once the seller has answered.
// The record an answered credit sale left, as its answer named it.
PendingSale answeredRecord(const TillJournal::UnconfirmedCredit& sent) {
    PendingSale saved;
    saved.id = sent.savedId;
    saved.remainingAmount = sent.finalAmount;
    saved.notes = sent.notes;
    return saved;
}

QCoro::Task<bool> sendUnlessSame(SaleCheckoutContext c, CreditCart cc, PendingSale found,
                                 Money amount,
                                 std::optional<TillJournal::UnconfirmedCredit> attempt,
                                 std::optional<QString> elsewhereKey = std::nullopt) {
    SamePurchase answer = SamePurchase::Same;
    if (alive(c)) {
        QString failure;
        const std::optional<FinishedSaleSummary> summary =
            co_await creditSummary(c, found, amount, failure);
        if (!summary) {
            // Never asked blind: the cart and the journal's entry wait for
            // a press that can show the seller both sets of lines.
            say(c,
                QStringLiteral("A venda fiada #%1 (%2) deste cliente já foi salva, mas não foi "
                               "possível ler os itens dela (%3) para compará-los com o "
                               "carrinho. Nada foi enviado; confira a conta do cliente ou tente "
                               "novamente.")
                    .arg(found.id)
                    .arg(amount.format(), failure),
                Tone::Danger, kFailureMs);
            co_return false;
        }
        answer = co_await c.ui->askSamePurchase(*summary);
    }
    crash_point::reach("credit.same-purchase-answered");
    // Another window's attempt, looked at once the seller has answered.
    if (elsewhereKey) c.journal->lookedAtElsewhere(*elsewhereKey);
    if (answer != SamePurchase::Same) {
        if (attempt) c.journal->creditShown(*attempt);
        co_return true;
    }
    const OrderedJson data = co_await foundCreditData(c, found, cc.customer, cc.available, amount);
    co_await completeCreditSale(c, data, attempt);
    co_return false;
}

// A credit sale of this customer sent before whose end the seller has not
// seen: answered (its sale is known) or of unknown outcome, when the account
// is read first and nothing is sent until it answers. Found, the seller says
// whether the cart is that same purchase (the safe answer saves nothing
// more). True when the cart is to be sent now.
QCoro::Task<bool> settleEarlierCredit(SaleCheckoutContext c, CreditCart cc,
                                      TillJournal::UnconfirmedCredit sent) {
    std::optional<PendingSale> found;
    QList<PendingSale> twins;
    bool leftAlone = false;
    CreditCheck check = CreditCheck::Saved;
    if (sent.savedId > 0) {
        // Answered before the program stopped: nothing to read back.
        found = answeredRecord(sent);
    } else {
        const Busy busy(c.cart);
        say(c,
            QStringLiteral(
                "Confirmando com o servidor se a venda fiada anterior foi registrada..."),
            Tone::Neutral, kPlainMs);
        const Outcome<QList<PendingSale>> read = co_await attempt(findCreditRecord(c, sent));
        crash_point::reach("credit.earlier-read");
        twins = read.ok() ? read.value() : QList<PendingSale>{};
        if (twins.size() > 1 && !carriesReference(sent.notes)) {
            found = co_await chooseCreditSale(c, twins);
            // Only the chosen one is this till's: the others are no twins.
            twins = found ? QList<PendingSale>{*found} : QList<PendingSale>{};
            leftAlone = !found;
        } else if (!twins.isEmpty()) {
            found = twins.first();
        }
        check = !read.ok() ? CreditCheck::Unreadable
                : found    ? CreditCheck::Saved
                : SaleSettlement::pastGrace(c, attempt_reference::of(sent.notes), sent.sentAt)
                    ? CreditCheck::NotSaved
                    : CreditCheck::NotYet;
        if (found) {
            c.journal->creditAnswered(sent, found->id);
            co_await undoTwins(c, sent, found->id, twins);
        }
    }
    SalesProvider* cart = c.cart;
    if (leftAlone || check == CreditCheck::NotYet || check == CreditCheck::Unreadable) {
        cart->setCreditSaleUnconfirmed(true);
        say(c,
            leftAlone ? kCreditLeftAlone
            : check == CreditCheck::NotYet
                ? kNotYetSeen
                : QStringLiteral("Não foi possível confirmar se a venda fiada foi "
                                 "registrada. Nada foi enviado de novo; pressione "
                                 "\"Verificar Fiado\" para consultar outra vez."),
            Tone::Warning, kFailureMs);
        co_return false;
    }
    cart->setCreditSaleUnconfirmed(false);
    if (check == CreditCheck::NotSaved) {
        c.journal->giveUpCredit(sent);
        say(c,
            QStringLiteral("A venda fiada anterior não foi registrada no servidor. Pressione "
                           "\"Salvar Venda Fiada\" para enviá-la."),
            Tone::Warning, kFailureMs);
        co_return false;
    }
    sales_changes::raise();
    if (cc.finalAmount != sent.finalAmount) {
        // Another amount: another purchase, sent at the next press.
        say(c,
            QStringLiteral("A venda fiada anterior (%1) foi registrada. Confira o crédito do "
                           "cliente antes de salvar outra.")
                .arg(found->remainingAmount.format()),
            Tone::Warning, kFailureMs);
        crash_point::reach("credit.earlier-told");
        c.journal->creditShown(sent);
        co_return false;
    }
    co_return co_await sendUnlessSame(c, cc, *found, sent.finalAmount, sent);
}

// A credit sale of this customer that another window of the folder keeps
// unsettled (a window still running, or one that took over the file of a
// window that left): read back here, never settled here, as that window's
// journal is only read. Found saved, the seller says whether the cart is
// that purchase (the safe answer saves nothing more); not found or not
// readable, nothing is sent: that window settles it. True when the cart is
// to be sent now.
QCoro::Task<bool> settleCreditElsewhere(SaleCheckoutContext c, CreditCart cc, QString window,
                                        TillJournal::UnconfirmedCredit sent) {
    const QString key = attempt_reference::of(sent.notes).isEmpty()
                            ? sent.notes
                            : attempt_reference::of(sent.notes);
    std::optional<PendingSale> found;
    if (sent.savedId > 0) {
        found = answeredRecord(sent);
    } else {
        const Busy busy(c.cart);
        const Outcome<QList<PendingSale>> read = co_await attempt(findCreditRecord(c, sent));
        if (!read.ok()) {
            say(c,
                QStringLiteral("Há uma venda fiada de %1 para este cliente que %2 enviou e que "
                               "ainda não foi confirmada, e não foi possível consultar o "
                               "servidor: %3. Nada foi enviado; tente novamente.")
                    .arg(sent.finalAmount.format(), window, failureDetail(read.reason())),
                Tone::Warning, kFailureMs);
            co_return false;
        }
        if (!read.value().isEmpty()) found = read.value().first();
    }
    if (!found && c.journal->creditKnownOnlyByRecord(sent)) {
        // That window let it go: settled there as not recorded (its seller
        // told to save it again), or the window is gone. Told once; the
        // seller who checked it presses again.
        c.journal->lookedAtElsewhere(key);
        say(c,
            QStringLiteral("Há uma venda fiada de %1 para este cliente, de um caixa que fechou "
                           "sem terminar, que %2 assumiu e que não aparece no servidor. Nada "
                           "foi enviado: confira a conta do cliente e, se ela não estiver lá, "
                           "salve esta venda de novo.")
                .arg(sent.finalAmount.format(), window),
            Tone::Warning, kFailureMs);
        co_return false;
    }
    if (!found) {
        say(c,
            QStringLiteral("Há uma venda fiada de %1 para este cliente que %2 enviou e que "
                           "ainda não apareceu no servidor. Nada foi enviado: ela é conferida "
                           "naquele caixa; confira-a lá antes de salvar esta venda de novo.")
                .arg(sent.finalAmount.format(), window),
            Tone::Warning, kFailureMs);
        co_return false;
    }
    if (cc.finalAmount != sent.finalAmount) {
        c.journal->lookedAtElsewhere(key);
        // Another amount: another purchase, sent at the next press.
        say(c,
            QStringLiteral("A venda fiada de %1 para este cliente que %2 enviou foi "
                           "registrada (#%3). Confira o crédito do cliente antes de salvar "
                           "outra.")
                .arg(sent.finalAmount.format(), window)
                .arg(found->id),
            Tone::Warning, kFailureMs);
        co_return false;
    }
    // Looked at once the seller has answered: killed before that, it is
    // asked about again.
    co_return co_await sendUnlessSame(c, cc, *found, sent.finalAmount, std::nullopt, key);
}

// create_fiado_sale for the cart. The attempt is in the journal before the
// request leaves, so a program killed while it is on its way finds it at
// the next start; when the answer tells nothing, the account is read back.
// The answer is written to the journal as soon as it is known, and the
// attempt leaves it only once the seller has seen the sale saved.
// Hands back what the seller is told while the outcome is being confirmed;
// throws what failed.
QCoro::Task<std::optional<QString>> sendCreditSale(SaleCheckoutContext c, CreditCart cc) {
    SalesProvider* cart = c.cart;
    const QString document = cc.customer.value(QStringLiteral("document")).toString();
    const TillJournal::UnconfirmedCredit sent{cc.customerId, cc.finalAmount, cc.notes,
                                              SaleSettlement::nowOf(c)};
    c.journal->setUnconfirmedCredit(sent);
    late_watch::sentNow(attempt_reference::of(cc.notes));
    crash_point::reach("credit.sending");
    const Outcome<OrderedJson> answered = co_await attempt(ApiService::createFiadoSale(
        cc.customerId, document, SaleCheckout::fiadoItems(*cart), cart->totalMoney(),
        cart->discountMoney(), cart->additionalMoney(), cc.notes));
    crash_point::reach("credit.answered");
    OrderedJson data;
    if (answered.ok()) {
        data = answered.value().value(u"data");
    } else if (!answered.reason().outcomeUnknown) {
        // Refused or never sent: nothing to look for.
        c.journal->clearUnconfirmedCredit(sent);
        throw StepFailure(answered.reason());
    } else {
        say(c, QStringLiteral("Confirmando com o servidor se a venda fiada foi registrada..."),
            Tone::Neutral, kPlainMs);
        const Outcome<QList<PendingSale>> read = co_await attempt(findCreditRecord(c, sent));
        crash_point::reach("credit.readback");
        if (!read.ok()) {
            cart->setCreditSaleUnconfirmed(true);
            co_return QStringLiteral(
                "Não foi possível confirmar se a venda fiada foi registrada (%1). Nada foi "
                "enviado de novo; pressione \"Verificar Fiado\" para consultar outra vez.")
                .arg(failureDetail(answered.reason()));
        }
        const QList<PendingSale>& twins = read.value();
        if (twins.isEmpty() &&
            !SaleSettlement::pastGrace(c, attempt_reference::of(sent.notes), sent.sentAt)) {
            // One read that does not find it is not final: the request may
            // still be on its way. Nothing is sent until a later read says so.
            cart->setCreditSaleUnconfirmed(true);
            co_return kNotYetSeen;
        }
        if (twins.isEmpty()) {
            c.journal->giveUpCredit(sent);
            co_return QStringLiteral(
                "A venda fiada não foi registrada no servidor (%1). Você pode salvá-la novamente.")
                .arg(failureDetail(answered.reason()));
        }
        c.journal->creditAnswered(sent, twins.first().id);
        co_await undoTwins(c, sent, twins.first().id, twins);
        data =
            co_await foundCreditData(c, twins.first(), cc.customer, cc.available, cc.finalAmount);
    }
    const qint64 savedId = data.value(u"sale").value(u"id").toInteger();
    c.journal->creditAnswered(sent, savedId);
    // Answered at once: a copy made by the request delivered twice is
    // looked for once and undone.
    if (answered.ok()) co_await checkCreditTwins(c, sent, savedId);
    co_await settleGivenUpCredits(c, cc.customerId);
    co_await completeCreditSale(c, data, sent);
    co_return std::nullopt;
}

}  // namespace

QCoro::Task<> SaleCheckout::handleFiadoSale(SaleCheckoutContext c) {
    SalesProvider* cart = c.cart;
    if (!c.userId || !c.userId()) {
        say(c, QStringLiteral("Usuário não autenticado"), Tone::Neutral, kPlainMs);
        co_return;
    }
    if (!cart->fiadoCustomer() || !cart->customerCredit()) {
        say(c, QStringLiteral("Dados do cliente não disponíveis"), Tone::Neutral, kPlainMs);
        co_return;
    }
    c.journal->clampFutureTimes(SaleSettlement::nowOf(c));
    CreditCart cc;
    cc.customer = *cart->fiadoCustomer();
    cc.available =
        Money::fromDouble(cart->customerCredit()->value(QStringLiteral("available")).toDouble());
    cc.finalAmount = cart->finalMoney();
    // This attempt's reference after the fixed note: the read-back knows this
    // till's sale from another till's identical one.
    cc.notes = withReference(QStringLiteral("Venda fiada criada via app - Cliente: ") +
                                 (cc.customer.contains(QStringLiteral("name")) &&
                                          !cc.customer.value(QStringLiteral("name")).isNull()
                                      ? cc.customer.value(QStringLiteral("name")).toString()
                                      : QStringLiteral("Cliente")),
                             newAttemptReference());
    const QVariant idValue = cc.customer.value(QStringLiteral("id"));
    cc.customerId = idValue.toString().trimmed().toLongLong(&cc.idOk);

    // Credit sales given up as not recorded, of any customer, may have
    // reached the backend since: the watch reads them before anything else.
    if (!c.journal->givenUpCredits().isEmpty()) {
        QList<TurnedUpCredit> turnedUp;
        {
            const Busy busy(cart);
            turnedUp = co_await settleWatch(c);
        }
        for (const TurnedUpCredit& late : turnedUp) {
            if (!cc.idOk || late.customerId != cc.customerId) continue;
            // The journal keeps the purchase's record until this question.
            std::optional<TillJournal::UnconfirmedCredit> entry;
            for (const TillJournal::UnconfirmedCredit& a : c.journal->answeredCredits())
                if (a.savedId == late.sale.id) entry = a;
            // The watch has told the seller about this customer's purchase:
            // one press, one answer. The cart is sent at the next press when
            // it is not that purchase.
            if (cc.finalAmount != late.amount) {
                if (entry) c.journal->creditShown(*entry);
                co_return;
            }
            if (!co_await sendUnlessSame(c, cc, late.sale, late.amount, entry)) co_return;
            break;
        }
    }

    // A damaged entry of this customer's may be a credit sale already on
    // the account: nothing is sent until the seller says it was checked.
    if (cc.idOk) {
        const QList<TillJournal::CustomerHold> held = c.journal->holds(cc.customerId, false);
        if (!held.isEmpty()) {
            if (!alive(c) || !co_await c.ui->confirmAccountChecked(TillJournal::holdNotice(held)))
                co_return;
            c.journal->holdChecked(cc.customerId, false);
        }
    }

    if (cc.idOk) {
        if (const std::optional<TillJournal::UnconfirmedCredit> sent =
                c.journal->unconfirmedCredit(cc.customerId)) {
            if (!co_await settleEarlierCredit(c, cc, *sent)) co_return;
        }
        // Another window's attempt for this customer, as that window keeps it.
        const QList<QPair<QString, TillJournal::UnconfirmedCredit>> elsewhere =
            c.journal->creditsElsewhere(cc.customerId);
        for (const QPair<QString, TillJournal::UnconfirmedCredit>& other : elsewhere)
            if (!co_await settleCreditElsewhere(c, cc, other.first, other.second)) co_return;
    }

    // Compared in cents: 5.36 + 2 × 6.94 is not 19.24 in binary. An excess
    // the seller allowed for this cart ("Continuar Venda") goes to the
    // backend, whose own refusal, if any, is shown in its words.
    if (cc.finalAmount > cc.available && !cart->isCreditExcessAuthorised()) {
        say(c,
            QStringLiteral("Valor da venda (R$ %1) excede o crédito disponível (R$ %2)")
                .arg(cc.finalAmount.formatDecimal(), cc.available.formatDecimal()),
            Tone::Danger, kPlainMs);
        co_return;
    }

    const Busy busy(cart);
    if (!cc.idOk) {
        say(c,
            QStringLiteral("Erro ao salvar venda fiada: ") +
                failureDetail(
                    AppException(QStringLiteral("ID do cliente inválido: ") + idValue.toString())
                        .describe()),
            Tone::Danger, kFailureMs);
    } else {
        const Outcome<std::optional<QString>> sold = co_await attempt(sendCreditSale(c, cc));
        if (!sold.ok())
            say(c, QStringLiteral("Erro ao salvar venda fiada: ") + failureDetail(sold.reason()),
                Tone::Danger, kFailureMs);
        else if (sold.value())
            say(c, *sold.value(), Tone::Warning, kFailureMs);
    }
}
