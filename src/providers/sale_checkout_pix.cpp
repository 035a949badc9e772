/*
 * Reads each PIX payment the journal holds as unapproved from the provider and sorts it as
 * approved, given up, still open or unknown; it records approvals in the journal and drops dead or
 * lapsed ones. It then hands back every PIX the journal holds as approved. Those can be packed
 * greedily into a sale total, placed ahead of the remaining payment in a PaymentChoice, and summed
 * into a notice for the seller about approved PIX not yet in any sale.
 */
#include "providers/sale_checkout.h"
#include "providers/sale_checkout_steps.h"
#include "providers/sale_settlement.h"
#include "services/mercado_pago_service.h"
#include "services/till_journal.h"
#include "utils/crash_point.h"
#include "utils/money.h"

namespace {

// A shown PIX in the provider's words: approved for exactly this share, or
// given up by the provider, or still open.
enum class PixState { Approved, Open, Dead, Unknown };
// A provider answer about another payment id, or one approved for a different amount or reference,
// is Unknown rather than Dead, so the journal entry survives.
PixState pixState(const std::optional<OrderedJson>& payment, const TillJournal::Pix& pix) {
    if (!payment) return PixState::Unknown;
    if (MercadoPagoService::paymentIdOf(*payment) != pix.paymentId) return PixState::Unknown;
    const QString status = payment->value(u"status").toString();
    if (MercadoPagoService::isApprovedFor(*payment, pix.amount, pix.reference))
        return PixState::Approved;
    if (status == QLatin1String("approved"))
        return PixState::Unknown;  // not this share's: never claimed
    if (MercadoPagoService::isStillPayable(status)) return PixState::Open;
    return PixState::Dead;
}

}  // namespace

// A provider read that throws leaves `payment` empty, which maps to Unknown and leaves the entry
// untouched until a later refresh.
QCoro::Task<QList<ApprovedPix>> SaleCheckout::refreshPix(SaleCheckoutContext c) {
    QList<ApprovedPix> approved;
    if (c.providerPayment) {
        const QDateTime now = SaleSettlement::nowOf(c);
        const QList<TillJournal::Pix> open = c.journal->unapprovedPix();
        for (const TillJournal::Pix& pix : open) {
            std::optional<OrderedJson> payment;
            try {
                payment = co_await c.providerPayment(pix.paymentId);
            } catch (...) {
            }
            crash_point::reach("pix.read");
            switch (pixState(payment, pix)) {
                case PixState::Approved:
                    c.journal->pixApproved(pix.paymentId, pix.amount, pix.reference);
                    break;
                case PixState::Dead:
                    c.journal->forgetPix(pix.paymentId);
                    break;
                case PixState::Open:
                    // A PIX code lapses within a day: one left unpaid that long is not coming.
                    if (pix.shownAt.isValid() && pix.shownAt.secsTo(now) > 24 * 3600)
                        c.journal->forgetPix(pix.paymentId);
                    break;
                case PixState::Unknown:
                    break;
            }
        }
    }
    // Read even when no provider reader is set, so PIX approved on earlier refreshes are still
    // offered.
    for (const TillJournal::Pix& pix : c.journal->approvedPix())
        approved.append({pix.paymentId, pix.amount});
    co_return approved;
}

// Takes each PIX in the given order while it fits. For example, with a total of 50 and offers of
// 30, 40 and 20, it takes 30 (20 left), skips 40 and takes 20.
QList<ApprovedPix> SaleCheckout::pixThatFit(Money total, const QList<ApprovedPix>& offered) {
    QList<ApprovedPix> fit;
    Money left = total;
    for (const ApprovedPix& pix : offered) {
        if (!pix.amount.isPositive() || pix.amount > left) continue;
        left -= pix.amount;
        fit.append(pix);
    }
    return fit;
}

PaymentChoice SaleCheckout::withApprovedPix(const QList<ApprovedPix>& used,
                                            const std::optional<PaymentChoice>& rest, Money total) {
    PaymentChoice choice;
    choice.total = total;
    for (const ApprovedPix& pix : used) {
        ChosenPayment share;
        share.method = PaymentMethod::MercadoPago;
        share.amount = pix.amount;
        share.providerPaymentId = pix.paymentId;
        choice.payments.append(share);
    }
    if (rest) choice.payments += rest->payments;
    // One PIX with no rest gives false; one PIX plus one remaining payment gives true.
    choice.hasMultiple = choice.payments.size() > 1 || (rest && rest->hasMultiple);
    return choice;
}

QString SaleCheckout::unclaimedPixNotice(const QList<ApprovedPix>& approved) {
    // With nothing approved, an empty string comes back, so there is no notice.
    if (approved.isEmpty()) return {};
    Money total;
    for (const ApprovedPix& p : approved) total += p.amount;
    const QString amount = total.format();
    if (approved.size() == 1)
        return QStringLiteral(
                   "Há 1 pagamento PIX aprovado (%1) que ainda não está em nenhuma venda. "
                   "Ele será oferecido no pagamento da próxima venda.")
            .arg(amount);
    return QStringLiteral(
               "Há %1 pagamentos PIX aprovados (%2 no total) que ainda não estão em nenhuma venda. "
               "Eles serão oferecidos no pagamento da próxima venda.")
        .arg(approved.size())
        .arg(amount);
}
