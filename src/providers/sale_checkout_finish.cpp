#include <QDebug>

#include "providers/sale_checkout.h"
#include "providers/sale_checkout_steps.h"
#include "providers/sale_settlement.h"
#include "providers/sales_changes.h"
#include "providers/sales_provider.h"
#include "services/api_service.h"
#include "services/till_journal.h"
#include "utils/app_exception.h"
#include "utils/crash_point.h"
#include "utils/failure_detail.h"
#include "utils/money.h"
#include "utils/outcome.h"

using namespace sale_checkout_steps;

namespace {

// A receipt request started without waiting: its outcome goes to `delivery`
// (which the completed sheet shows) and, while the screen is shown, to a message.
QCoro::Task<> sendReceiptByEmail(SaleCheckoutContext c, qint64 saleId, QString email, qint64 userId,
                                 QPointer<ReceiptDelivery> delivery) {
    const Outcome<OrderedJson> reply =
        co_await attempt(ApiService::sendSaleReceipt(email, saleId, userId));
    if (!reply.ok()) {
        const QString text = failureDetail(reply.reason());
        if (delivery) delivery->finish(ReceiptDelivery::State::Failed, text);
        say(c, QStringLiteral("Erro ao enviar comprovante: ") + text, Tone::Warning, kSuccessMs);
    } else if (reply.value().value(u"success").toBool()) {
        if (delivery) delivery->finish(ReceiptDelivery::State::Sent);
        say(c, QStringLiteral("Comprovante enviado para ") + email, Tone::Success, kSuccessMs);
    } else if (delivery) {
        delivery->finish(ReceiptDelivery::State::NotConfirmed);
    }
}

// After a finish: clear, reload, tell the seller and open the completed sheet.
QCoro::Task<> completeFinishedSale(SaleCheckoutContext c, qint64 saleId,
                                   std::optional<OrderedJson> data, std::optional<QString> email,
                                   std::optional<qint64> userId, QStringList carriedPix,
                                   std::optional<Money> change) {
    const Money finalAmount = c.cart->finalMoney();
    // The PIX the sale carries are no longer the till's to offer, in the
    // write that keeps the draft as the sale's proof until the seller has
    // been told: a program stopped before that tells it at the next start,
    // and the next press asks whether the cart is that purchase.
    c.journal->saleFinished(saleId, carriedPix);
    crash_point::reach("finish.recorded");
    c.cart->clearCart();
    sales_changes::raise();
    co_await reload(c);
    crash_point::reach("finish.reloaded");
    if (!alive(c)) co_return;
    c.ui->showMessage(QStringLiteral("Venda finalizada com sucesso!"), Tone::Success, kSuccessMs);
    ReceiptDelivery* delivery = nullptr;
    if (email && !email->isEmpty() && userId) {
        delivery = new ReceiptDelivery(c.owner);
        sendReceiptByEmail(c, saleId, *email, *userId, delivery);
    }
    c.ui->showSaleCompletedDialog(std::move(data), email, finalAmount, delivery, change);
    crash_point::reach("finish.told");
    c.journal->cartSettled(saleId);
    c.journal->saleSettled();
}

// finish_sale.php; when the answer tells nothing, the sale is read back:
// finished, the finish counts; otherwise the seller hears what it holds.
QCoro::Task<OrderedJson> finishOrConfirm(SaleCheckoutContext c, qint64 saleId, qint64 userId,
                                         QList<OrderedJson> payments) {
    std::optional<ApiException> unknown;
    crash_point::reach("finish.sending");
    try {
        OrderedJson reply = co_await ApiService::finishSale(saleId, userId, payments);
        crash_point::reach("finish.answered");
        co_return reply;
    } catch (const ApiException& e) {
        if (!e.outcomeUnknown()) throw;
        unknown = e;
    }
    crash_point::reach("finish.unanswered");
    say(c,
        QStringLiteral("Confirmando com o servidor se a venda #%1 foi finalizada...").arg(saleId),
        Tone::Neutral, kPlainMs);
    const SaleSettlement::SaleRead read = co_await SaleSettlement::readSale(saleId);
    crash_point::reach("finish.readback");
    switch (read.state) {
        case SaleSettlement::SaleState::Completed: {
            OrderedJson reply = OrderedJson::object();
            OrderedJson data = OrderedJson::object();
            data.insert(QStringLiteral("sale"), read.sale);
            reply.insert(QStringLiteral("success"), true);
            reply.insert(QStringLiteral("data"), data);
            co_return reply;
        }
        case SaleSettlement::SaleState::Pending:
            throw AppException(
                QStringLiteral("a venda #%1 continua em aberto no servidor. Tente novamente.")
                    .arg(saleId));
        case SaleSettlement::SaleState::Cancelled:
        case SaleSettlement::SaleState::Gone:
            // Its draft is settled at the next press, which sells the cart anew.
            throw AppException(
                QStringLiteral("a venda #%1 não está mais em aberto no servidor.").arg(saleId));
        case SaleSettlement::SaleState::Unreadable:
            break;
    }
    throw OutcomePending(
        QStringLiteral(
            "Não foi possível confirmar se a venda #%1 foi finalizada (%2). Ao finalizar de "
            "novo, ela será conferida antes de qualquer nova cobrança.")
            .arg(saleId)
            .arg(failureDetail(unknown->describe())));
}

// What one charge of the cart left for its caller, whatever its end.
struct Charge {
    // PIX the customer has paid for this sale: a failure after them must not
    // read as an unpaid cart.
    Money paidPix{};
    // This press's create_sale.php, answered at once: its copies are looked
    // for once, whether the finish then goes through or not.
    std::optional<TillJournal::UnknownCreate> answered{};
    std::optional<qint64> created{};
};

// The sale of the cart with the chosen payments: created (unless kept), each
// provider share paid, finished, completed. Throws what failed;
// OutcomePending when its outcome is being confirmed.
QCoro::Task<> chargeSteps(SaleCheckoutContext c, CustomerDetails details, PaymentChoice choice,
                          Charge& charge) {
    SalesProvider* cart = c.cart;
    const std::optional<qint64> userId = c.userId ? c.userId() : std::nullopt;
    if (!userId) throw AppException(QStringLiteral("Usuário não autenticado"));
    if (!cart->currentSaleId()) {
        charge.answered = co_await createSaleWithCpf(c, details.cpf);
        if (charge.answered) charge.created = cart->currentSaleId();
    }
    const std::optional<qint64> saleId = cart->currentSaleId();
    if (!saleId) throw AppException(QStringLiteral("Erro ao criar venda"));
    const QString reference = QString::number(*saleId);

    QList<OrderedJson> payments;
    QStringList providerIds;
    for (const ChosenPayment& payment : choice.payments) {
        std::optional<QString> providerId;
        if (payment.providerPaymentId && !payment.providerPaymentId->isEmpty()) {
            providerId = *payment.providerPaymentId;
        } else if (payment.method == PaymentMethod::MercadoPago) {
            const Money share = payment.amount;
            QList<QPair<QString, QString>> earlier;
            // An approval already seen for this share of this sale pays it.
            for (const TillJournal::Pix& p : c.journal->approvedPix()) {
                if (p.reference != reference || p.amount != share ||
                    providerIds.contains(p.paymentId))
                    continue;
                providerId = p.paymentId;
                break;
            }
            for (const TillJournal::Pix& p : c.journal->unapprovedPix())
                if (p.reference == reference && p.amount == share)
                    earlier.append({p.paymentId, p.code});
            if (!providerId) {
                if (!alive(c))
                    throw AppException(
                        QStringLiteral("Pagamento via Mercado Pago cancelado ou falhou"));
                ProviderRequest request;
                request.email = details.email;
                request.description = QStringLiteral("Venda #%1").arg(*saleId);
                if (choice.hasMultiple)
                    request.description += QStringLiteral(" - Parcial (") +
                                           payment_method::label(payment.method) + ')';
                request.externalReference = reference;
                request.amount = payment.amount;
                request.earlierPix = earlier;
                request.onPaymentShown = [journal = c.journal, share, reference](
                                             const QString& id, const QString& code) {
                    journal->pixShown(id, code, share, reference);
                };
                const std::optional<ProviderApproval> approval =
                    co_await c.ui->processMercadoPagoPayment(request);
                if (approval && approval->status == QLatin1String(ProviderApproval::kUnconfirmed))
                    throw OutcomePending(
                        QStringLiteral(
                            "Não foi possível confirmar o pagamento PIX de %1: o Mercado Pago "
                            "não respondeu. Se o cliente já pagou, o PIX será encontrado ao "
                            "finalizar de novo; não gere outro.")
                            .arg(payment.amount.format()));
                if (!approval || approval->paymentId.isEmpty())
                    throw AppException(
                        QStringLiteral("Pagamento via Mercado Pago cancelado ou falhou"));
                providerId = approval->paymentId;
                // Kept until a finished sale carries it: a later failure,
                // a cart change or a crash must not make the customer pay again.
                c.journal->pixApproved(*providerId, share, reference);
                crash_point::reach("pix.approved");
            }
        }
        if (providerId) {
            providerIds.append(*providerId);
            charge.paidPix += payment.amount;
        }
        payments.append(SaleCheckout::paymentEntry(payment, choice.hasMultiple, providerId));
    }

    // The cash handed over, kept with the draft before the finish leaves: a
    // program stopped before the seller saw the sale done still tells the
    // change that may be owed.
    Money cashPaid;
    Money change;
    for (const ChosenPayment& payment : choice.payments) {
        if (payment.method != PaymentMethod::Cash || !payment.amountPaid) continue;
        cashPaid += *payment.amountPaid;
        if (payment.change && payment.change->isPositive()) change += *payment.change;
    }
    if (cashPaid.isPositive()) c.journal->cashTaken({*saleId, cashPaid, change});
    const OrderedJson reply = co_await finishOrConfirm(c, *saleId, *userId, payments);
    if (charge.answered && charge.created) {
        const TillJournal::UnknownCreate attempt = *std::exchange(charge.answered, std::nullopt);
        co_await cancelCreatedTwins(c, attempt, *charge.created);
    }
    const OrderedJson* data = reply.find(u"data");
    std::optional<OrderedJson> replyData;
    if (data && data->isObject()) replyData = *data;
    co_await completeFinishedSale(
        c, *saleId, replyData, details.email, userId, providerIds,
        change.isPositive() ? std::optional<Money>(change) : std::nullopt);
}

// The charge: what the seller is told while its outcome is being confirmed,
// none once the sale is done; throws what failed.
QCoro::Task<std::optional<QString>> chargeCart(SaleCheckoutContext c, CustomerDetails details,
                                               PaymentChoice choice, Charge& charge) {
    try {
        co_await chargeSteps(std::move(c), std::move(details), std::move(choice), charge);
    } catch (const OutcomePending& pending) {
        co_return pending.text();
    }
    co_return std::nullopt;
}

// How a charge that failed is told: the sale's error, with the PIX already
// paid named so that nobody charges it again.
void tellChargeFailure(const SaleCheckoutContext& c, const FailureReason& failure, Money paidPix) {
    const QString text = QStringLiteral("Erro ao finalizar venda: ") + failureDetail(failure);
    if (paidPix.isPositive() && alive(c))
        c.ui->showLastingMessage(
            text + QStringLiteral("\n\nO PIX de %1 já pago pelo cliente está guardado: ele "
                                  "será usado ao finalizar esta venda de novo. Não cobre "
                                  "outra vez.")
                       .arg(paidPix.format()),
            Tone::Danger);
    else
        say(c, text, Tone::Danger, kFailureMs);
}

}  // namespace

namespace sale_checkout_steps {

QCoro::Task<> reload(const SaleCheckoutContext& c) {
    if (!c.reloadProducts) co_return;
    // The sale is done whatever the reload does: its failure is not the sale's.
    const Outcome<void> reloaded = co_await attempt(c.reloadProducts());
    if (!reloaded.ok())
        qWarning().noquote() << "⚠️ [SALES_SCREEN] Falha ao recarregar produtos:"
                             << reloaded.error();
}

}  // namespace sale_checkout_steps

QCoro::Task<> SaleCheckout::finalizeSale(SaleCheckoutContext c) {
    SalesProvider* cart = c.cart;
    if (cart->saleItems().isEmpty()) {
        say(c,
            cart->isFiadoMode() ? QStringLiteral("Adicione itens à venda fiada antes de salvar")
                                : QStringLiteral("Adicione itens à venda antes de finalizar"),
            Tone::Neutral, kPlainMs);
        co_return;
    }
    if (cart->isFinalizingSale()) co_return;
    // A send time the clock has since gone back past counts from now.
    c.journal->clampFutureTimes(SaleSettlement::nowOf(c));
    // What a window that left kept, taken over by this one or another, is
    // told before anything is sent: its customer may be the one waiting.
    co_await tellTakenOver(c);
    if (cart->isFiadoMode()) {
        co_await handleFiadoSale(c);
        co_return;
    }

    // Credit sales given up as not recorded may have turned up late: the
    // watch reads them at every press, whatever the cart.
    if (!c.journal->givenUpCredits().isEmpty()) {
        {
            const Busy busy(cart);
            co_await settleWatch(c);
        }
        if (!alive(c)) co_return;
    }

    // What earlier attempts left is read back first: a kept sale that was
    // already finished is never charged again, and a draft of an earlier
    // cart is settled before another is made.
    if (cart->currentSaleId() || !c.journal->isEmpty() || !c.journal->draftsElsewhere().isEmpty()) {
        const std::optional<qint64> kept = cart->currentSaleId();
        OrderedJson finished;
        std::optional<Outcome<SaleSettlement::Next>> settled;
        {
            const Busy busy(cart);
            settled = co_await attempt(SaleSettlement::settleBeforeSale(c, &finished));
        }
        if (!settled->ok())
            say(c, QStringLiteral("Erro ao finalizar venda: ") + failureDetail(settled->reason()),
                Tone::Danger, kFailureMs);
        const SaleSettlement::Next next =
            settled->ok() ? settled->value() : SaleSettlement::Next::Stop;
        if (next == SaleSettlement::Next::CartFinished && kept && cart->currentSaleId() == kept) {
            OrderedJson data = OrderedJson::object();
            data.insert(QStringLiteral("sale"), finished);
            // The cash the customer handed over then is still owed its change.
            std::optional<Money> change;
            if (const auto cash = c.journal->cashTakenFor(*kept); cash && cash->change.isPositive())
                change = cash->change;
            co_await completeFinishedSale(c, *kept, data, std::nullopt, std::nullopt,
                                          SaleSettlement::providerIdsOf(finished), change);
            co_return;
        }
        if (next != SaleSettlement::Next::Proceed || !alive(c)) co_return;
    }
    QList<ApprovedPix> offered;
    {
        // Each open PIX is read from the provider, which can be slow: the
        // finish button shows the till at work meanwhile.
        std::optional<Busy> busy;
        if (c.providerPayment && !c.journal->unapprovedPix().isEmpty()) busy.emplace(cart);
        offered = co_await refreshPix(c);
        // One taken over from a window that left was paid by that window's
        // customer: offered only to a cart of its very amount.
        offered.removeIf([&](const ApprovedPix& p) {
            return c.journal->pixTakenOver(p.paymentId) && p.amount != cart->finalMoney();
        });
        // A PIX another till keeps, of this cart's very amount, may be this
        // purchase already paid there (its till left, another took it over):
        // told once before the customer is charged again.
        for (const QPair<QString, TillJournal::Pix>& other : c.journal->pixElsewhere()) {
            if (other.second.amount != cart->finalMoney()) continue;
            c.journal->lookedAtElsewhere(other.second.paymentId);
            say(c,
                QStringLiteral("Há um PIX de %1 (pagamento %2) que %3 guarda e que pode ser o "
                               "pagamento desta compra. Nada foi cobrado: se o cliente já pagou "
                               "esse PIX, finalize a venda naquele caixa, onde ele é oferecido; "
                               "se não, finalize de novo aqui.")
                    .arg(other.second.amount.format(), other.second.paymentId, other.first),
                Tone::Warning, kFailureMs);
            co_return;
        }
    }
    if (!alive(c)) co_return;

    const std::optional<CustomerDetails> details = co_await c.ui->showCpfEmailDialog();
    if (!alive(c) || !details || !details->proceed) co_return;
    const std::optional<PaymentChoice> choice =
        co_await c.ui->choosePayments(cart->finalMoney(), offered);
    if (!alive(c) || !choice || choice->payments.isEmpty()) co_return;
    if (cart->isFinalizingSale()) co_return;
    // Shares that do not add up to the sale, to the cent, would finish it
    // short (or overcharged): nothing is sent, nobody is charged.
    Money chosen;
    for (const ChosenPayment& payment : choice->payments) chosen += payment.amount;
    if (chosen != cart->finalMoney()) {
        say(c,
            QStringLiteral("Os pagamentos somam %1, mas a venda é de %2. Nada foi cobrado; "
                           "escolha as formas de pagamento de novo.")
                .arg(chosen.format(), cart->finalMoney().format()),
            Tone::Danger, kFailureMs);
        co_return;
    }

    const Busy busy(cart);
    Charge charge;
    const Outcome<std::optional<QString>> charged =
        co_await attempt(chargeCart(c, *details, *choice, charge));
    if (!charged.ok())
        tellChargeFailure(c, charged.reason(), charge.paidPix);
    else if (charged.value())
        say(c, *charged.value(), Tone::Warning, kFailureMs);
    if (charge.answered && charge.created)
        co_await cancelCreatedTwins(c, *charge.answered, *charge.created);
}
