#include "providers/sale_checkout.h"
#include "providers/sale_checkout_steps.h"
#include "providers/sale_settlement.h"
#include "providers/sales_changes.h"
#include "providers/sales_provider.h"
#include "services/api_service.h"
#include "services/till_journal.h"
#include "utils/app_exception.h"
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

// The earlier credit sale as the seller is asked about it, with its lines
// when the backend gives them.
QCoro::Task<FinishedSaleSummary> creditSummary(SaleCheckoutContext c, PendingSale found,
                                               Money amount) {
    const SaleSettlement::SaleRead read = co_await SaleSettlement::readSale(found.id);
    FinishedSaleSummary summary = SaleSettlement::summarize(
        found.id, read.sale.isObject() ? read.sale : OrderedJson::object(), *c.cart);
    summary.finalAmount = amount;
    summary.credit = true;
    co_return summary;
}

// Saved: the cart clears and the seller sees the completed dialog.
QCoro::Task<> completeCreditSale(SaleCheckoutContext c, OrderedJson data) {
    c.cart->clearCart();
    sales_changes::raise();
    co_await reload(c);
    if (!alive(c)) co_return;
    c.ui->showMessage(QStringLiteral("Venda fiada salva com sucesso!"), Tone::Success, kSuccessMs);
    c.ui->showFiadoSaleCompletedDialog(std::move(data));
}

// An earlier credit sale of the customer, of the cart's amount, turned out
// recorded: the cart may be that purchase entered again (after a restart,
// say). Only the seller can tell, and the safe answer saves nothing more.
// True when the cart is another purchase, to be sent now.
QCoro::Task<bool> sendUnlessSame(SaleCheckoutContext c, CreditCart cc, PendingSale found,
                                 Money amount) {
    SamePurchase answer = SamePurchase::Same;
    if (alive(c)) answer = co_await c.ui->askSamePurchase(co_await creditSummary(c, found, amount));
    if (answer != SamePurchase::Same) co_return true;
    co_await completeCreditSale(c, foundCreditData(found, cc.customer, cc.available, amount));
    co_return false;
}

// A credit sale of this customer sent before, whose outcome is unknown: the
// account is read first, and nothing is sent until it answers. Found, the
// seller says whether the cart is that same purchase (the safe answer
// saves nothing more). True when the cart is to be sent now.
QCoro::Task<bool> settleEarlierCredit(SaleCheckoutContext c, CreditCart cc,
                                      TillJournal::UnconfirmedCredit sent) {
    SalesProvider* cart = c.cart;
    cart->setFinalizingSale(true);
    say(c, QStringLiteral("Confirmando com o servidor se a venda fiada anterior foi registrada..."),
        Tone::Neutral, kPlainMs);
    std::optional<PendingSale> found;
    bool leftAlone = false;
    const Outcome<QList<PendingSale>> read = co_await attempt(findCreditSales(c, sent));
    QList<PendingSale> twins = read.ok() ? read.value() : QList<PendingSale>{};
    if (twins.size() > 1 && !carriesReference(sent.notes)) {
        found = co_await chooseCreditSale(c, twins);
        // Only the chosen one is this till's: the others are no twins.
        twins = found ? QList<PendingSale>{*found} : QList<PendingSale>{};
        leftAlone = !found;
    } else if (!twins.isEmpty()) {
        found = twins.first();
    }
    const CreditCheck check = !read.ok()                                  ? CreditCheck::Unreadable
                              : found                                     ? CreditCheck::Saved
                              : SaleSettlement::pastGrace(c, sent.sentAt) ? CreditCheck::NotSaved
                                                                          : CreditCheck::NotYet;
    if (found) co_await undoTwins(c, found->id, twins);
    cart->setFinalizingSale(false);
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
    c.journal->clearUnconfirmedCredit(sent);
    c.journal->addKnownCreditSale(found->id);
    c.journal->creditResent(cc.customerId, sent.finalAmount);
    sales_changes::raise();
    if (cc.finalAmount != sent.finalAmount) {
        // Another amount: another purchase, sent at the next press.
        say(c,
            QStringLiteral("A venda fiada anterior (%1) foi registrada. Confira o crédito do "
                           "cliente antes de salvar outra.")
                .arg(found->remainingAmount.format()),
            Tone::Warning, kFailureMs);
        co_return false;
    }
    co_return co_await sendUnlessSame(c, cc, *found, sent.finalAmount);
}

// create_fiado_sale for the cart. The attempt is in the journal before the
// request leaves, so a program killed while it is on its way finds it at
// the next start; when the answer tells nothing, the account is read back.
// Hands back what the seller is told while the outcome is being confirmed;
// throws what failed.
QCoro::Task<std::optional<QString>> sendCreditSale(SaleCheckoutContext c, CreditCart cc) {
    SalesProvider* cart = c.cart;
    const QString document = cc.customer.value(QStringLiteral("document")).toString();
    const TillJournal::UnconfirmedCredit sent{cc.customerId, cc.finalAmount, cc.notes,
                                              SaleSettlement::nowOf(c)};
    if (c.journal) c.journal->setUnconfirmedCredit(sent);
    const Outcome<OrderedJson> answered = co_await attempt(ApiService::createFiadoSale(
        cc.customerId, document, SaleCheckout::fiadoItems(*cart), cart->totalMoney(),
        cart->discountMoney(), cart->additionalMoney(), cc.notes));
    OrderedJson reply;
    if (answered.ok()) {
        reply = answered.value();
    } else if (!answered.reason().outcomeUnknown || !c.journal) {
        // Refused or never sent: nothing to look for.
        if (c.journal) c.journal->clearUnconfirmedCredit(sent);
        throw StepFailure(answered.reason());
    } else {
        say(c, QStringLiteral("Confirmando com o servidor se a venda fiada foi registrada..."),
            Tone::Neutral, kPlainMs);
        const Outcome<QList<PendingSale>> read = co_await attempt(findCreditSales(c, sent));
        if (!read.ok()) {
            cart->setCreditSaleUnconfirmed(true);
            co_return QStringLiteral(
                "Não foi possível confirmar se a venda fiada foi registrada (%1). Nada foi "
                "enviado de novo; pressione \"Verificar Fiado\" para consultar outra vez.")
                .arg(failureDetail(answered.reason()));
        }
        const QList<PendingSale>& twins = read.value();
        if (twins.isEmpty() && !SaleSettlement::pastGrace(c, sent.sentAt)) {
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
        c.journal->clearUnconfirmedCredit(sent);
        co_await undoTwins(c, twins.first().id, twins);
        reply = OrderedJson::object();
        reply.insert(QStringLiteral("data"),
                     foundCreditData(twins.first(), cc.customer, cc.available, cc.finalAmount));
    }
    const qint64 savedId = reply.value(u"data").value(u"sale").value(u"id").toInteger();
    if (c.journal) {
        // Known before the entry goes: a kill between the two finds it known.
        c.journal->addKnownCreditSale(savedId);
        c.journal->clearUnconfirmedCredit(sent);
        c.journal->creditResent(cc.customerId, cc.finalAmount);
    }
    // Answered at once: a copy made by the request delivered twice is
    // looked for once and undone.
    if (answered.ok()) co_await checkCreditTwins(c, sent, savedId);
    co_await settleGivenUpCredits(c, cc.customerId);
    co_await completeCreditSale(c, reply.value(u"data"));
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
    if (c.journal) c.journal->clampFutureTimes(SaleSettlement::nowOf(c));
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
    if (c.journal && !c.journal->givenUpCredits().isEmpty()) {
        cart->setFinalizingSale(true);
        const QList<TurnedUpCredit> turnedUp = co_await settleWatch(c);
        cart->setFinalizingSale(false);
        for (const TurnedUpCredit& late : turnedUp) {
            if (!cc.idOk || late.customerId != cc.customerId) continue;
            // The cart is sent at the next press when it is not that purchase.
            if (cc.finalAmount != late.sale.remainingAmount) co_return;
            if (!co_await sendUnlessSame(c, cc, late.sale, late.sale.remainingAmount)) co_return;
            break;
        }
    }

    if (cc.idOk && c.journal) {
        if (const std::optional<TillJournal::UnconfirmedCredit> sent =
                c.journal->unconfirmedCredit(cc.customerId)) {
            if (!co_await settleEarlierCredit(c, cc, *sent)) co_return;
        }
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

    cart->setFinalizingSale(true);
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
    cart->setFinalizingSale(false);
}
