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

using namespace sale_checkout_steps;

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
    const QVariantMap customer = *cart->fiadoCustomer();
    const Money available =
        Money::fromDouble(cart->customerCredit()->value(QStringLiteral("available")).toDouble());
    const Money finalAmount = cart->finalMoney();
    // This attempt's reference after the fixed note: the read-back knows this
    // till's sale from another till's identical one.
    const QString notes =
        withReference(QStringLiteral("Venda fiada criada via app - Cliente: ") +
                          (customer.contains(QStringLiteral("name")) &&
                                   !customer.value(QStringLiteral("name")).isNull()
                               ? customer.value(QStringLiteral("name")).toString()
                               : QStringLiteral("Cliente")),
                      newAttemptReference());
    bool idOk = false;
    const QVariant idValue = customer.value(QStringLiteral("id"));
    const qint64 customerId = idValue.toString().trimmed().toLongLong(&idOk);

    // Credit sales given up as not recorded may have reached the backend
    // since: read with the account before anything else.
    if (idOk && c.journal && !c.journal->givenUpCredits(customerId).isEmpty()) {
        cart->setFinalizingSale(true);
        const bool turnedUp = co_await settleGivenUpCredits(c, customerId);
        cart->setFinalizingSale(false);
        if (turnedUp) co_return;
    }

    // A credit sale of this customer sent before, whose outcome is unknown:
    // the account is read first, and nothing is sent until it answers.
    if (idOk && c.journal) {
        if (const std::optional<TillJournal::UnconfirmedCredit> sent =
                c.journal->unconfirmedCredit(customerId)) {
            cart->setFinalizingSale(true);
            say(c,
                QStringLiteral(
                    "Confirmando com o servidor se a venda fiada anterior foi registrada..."),
                Tone::Neutral, kPlainMs);
            QList<PendingSale> twins;
            std::optional<PendingSale> found;
            CreditCheck check = CreditCheck::NotSaved;
            bool leftAlone = false;
            try {
                twins = co_await findCreditSales(c, *sent);
                if (twins.size() > 1 && !carriesReference(sent->notes)) {
                    found = co_await chooseCreditSale(c, twins);
                    // Only the chosen one is this till's: the others are no twins.
                    twins = found ? QList<PendingSale>{*found} : QList<PendingSale>{};
                    leftAlone = !found;
                } else if (!twins.isEmpty()) {
                    found = twins.first();
                }
                check = found                                        ? CreditCheck::Saved
                        : SaleSettlement::pastGrace(c, sent->sentAt) ? CreditCheck::NotSaved
                                                                     : CreditCheck::NotYet;
            } catch (...) {
                check = CreditCheck::Unreadable;
            }
            if (found) co_await undoTwins(c, found->id, twins);
            cart->setFinalizingSale(false);
            if (leftAlone) {
                cart->setCreditSaleUnconfirmed(true);
                say(c, kCreditLeftAlone, Tone::Warning, kFailureMs);
                co_return;
            }
            if (check == CreditCheck::NotYet) {
                cart->setCreditSaleUnconfirmed(true);
                say(c, kNotYetSeen, Tone::Warning, kFailureMs);
                co_return;
            }
            if (check == CreditCheck::Unreadable) {
                cart->setCreditSaleUnconfirmed(true);
                say(c,
                    QStringLiteral("Não foi possível confirmar se a venda fiada foi registrada. "
                                   "Nada foi enviado de novo; "
                                   "pressione \"Verificar Fiado\" para consultar outra vez."),
                    Tone::Warning, kFailureMs);
                co_return;
            }
            if (check == CreditCheck::Saved)
                c.journal->clearUnconfirmedCredit(*sent);
            else
                c.journal->giveUpCredit(*sent);
            cart->setCreditSaleUnconfirmed(false);
            if (check == CreditCheck::Saved) {
                c.journal->addKnownCreditSale(found->id);
                c.journal->creditResent(customerId, sent->finalAmount);
                sales_changes::raise();
                const bool sameCart = finalAmount == sent->finalAmount;
                if (sameCart) {
                    cart->clearCart();
                    co_await reload(c);
                    if (alive(c)) {
                        c.ui->showMessage(QStringLiteral("Venda fiada salva com sucesso!"),
                                          Tone::Success, kSuccessMs);
                        c.ui->showFiadoSaleCompletedDialog(
                            foundCreditData(*found, customer, available, finalAmount));
                    }
                } else {
                    say(c,
                        QStringLiteral("A venda fiada anterior (%1) foi registrada. Confira o "
                                       "crédito do cliente antes de salvar outra.")
                            .arg(found->remainingAmount.format()),
                        Tone::Warning, kFailureMs);
                }
                co_return;
            }
            say(c,
                QStringLiteral("A venda fiada anterior não foi registrada no servidor. Pressione "
                               "\"Salvar Venda Fiada\" para enviá-la."),
                Tone::Warning, kFailureMs);
            co_return;
        }
    }

    // Compared in cents: 5.36 + 2 × 6.94 is not 19.24 in binary. An excess
    // the seller allowed for this cart ("Continuar Venda") goes to the
    // backend, whose own refusal, if any, is shown in its words.
    if (finalAmount > available && !cart->isCreditExcessAuthorised()) {
        say(c,
            QStringLiteral("Valor da venda (R$ %1) excede o crédito disponível (R$ %2)")
                .arg(finalAmount.formatDecimal(), available.formatDecimal()),
            Tone::Danger, kPlainMs);
        co_return;
    }

    cart->setFinalizingSale(true);
    try {
        if (!idOk)
            throw AppException(QStringLiteral("ID do cliente inválido: ") + idValue.toString());
        const QString document = customer.value(QStringLiteral("document")).toString();
        std::optional<OrderedJson> reply;
        std::optional<ApiException> unknown;
        const QDateTime sentAt = SaleSettlement::nowOf(c);
        try {
            reply = co_await ApiService::createFiadoSale(customerId, document, fiadoItems(*cart),
                                                         cart->totalMoney(), cart->discountMoney(),
                                                         cart->additionalMoney(), notes);
        } catch (const ApiException& e) {
            if (!e.outcomeUnknown() || !c.journal) throw;
            unknown = e;
        }
        if (unknown) {
            const TillJournal::UnconfirmedCredit sent{customerId, finalAmount, notes, sentAt};
            c.journal->setUnconfirmedCredit(sent);
            say(c, QStringLiteral("Confirmando com o servidor se a venda fiada foi registrada..."),
                Tone::Neutral, kPlainMs);
            QList<PendingSale> twins;
            std::optional<PendingSale> found;
            bool readOk = true;
            try {
                twins = co_await findCreditSales(c, sent);
                if (!twins.isEmpty()) found = twins.first();
            } catch (...) {
                readOk = false;
            }
            if (!readOk) {
                cart->setCreditSaleUnconfirmed(true);
                throw OutcomePending(
                    QStringLiteral("Não foi possível confirmar se a venda fiada foi registrada "
                                   "(%1). Nada foi enviado de "
                                   "novo; pressione \"Verificar Fiado\" para consultar outra vez.")
                        .arg(failureDetail(unknown->describe())));
            }
            if (!found && !SaleSettlement::pastGrace(c, sent.sentAt)) {
                // One read that does not find it is not final: the request may
                // still be on its way. Nothing is sent until a later read says so.
                cart->setCreditSaleUnconfirmed(true);
                throw OutcomePending(kNotYetSeen);
            }
            if (!found) {
                c.journal->giveUpCredit(sent);
                throw OutcomePending(QStringLiteral("A venda fiada não foi registrada no servidor "
                                                    "(%1). Você pode salvá-la novamente.")
                                         .arg(failureDetail(unknown->describe())));
            }
            c.journal->clearUnconfirmedCredit(sent);
            co_await undoTwins(c, found->id, twins);
            reply = OrderedJson::object();
            reply->insert(QStringLiteral("data"),
                          foundCreditData(*found, customer, available, finalAmount));
        }
        const qint64 savedId = reply->value(u"data").value(u"sale").value(u"id").toInteger();
        if (c.journal) {
            c.journal->addKnownCreditSale(savedId);
            c.journal->creditResent(customerId, finalAmount);
        }
        // Answered at once: a copy made by the request delivered twice is
        // looked for once and undone.
        if (!unknown) {
            const TillJournal::UnconfirmedCredit saved{customerId, finalAmount, notes, sentAt};
            co_await checkCreditTwins(c, saved, savedId);
        }
        co_await settleGivenUpCredits(c, customerId);
        cart->clearCart();
        sales_changes::raise();
        co_await reload(c);
        if (alive(c)) {
            c.ui->showMessage(QStringLiteral("Venda fiada salva com sucesso!"), Tone::Success,
                              kSuccessMs);
            c.ui->showFiadoSaleCompletedDialog(reply->value(u"data"));
        }
    } catch (const OutcomePending& pending) {
        say(c, pending.text(), Tone::Warning, kFailureMs);
    } catch (...) {
        say(c,
            QStringLiteral("Erro ao salvar venda fiada: ") +
                exceptionDetail(std::current_exception()),
            Tone::Danger, kFailureMs);
    }
    cart->setFinalizingSale(false);
}
