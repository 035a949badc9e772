/*
 * Drives one PIX share through the provider. create() first rereads each earlier PIX and reuses a
 * paid or still open one before asking for a new payment. check() maps the held payment's status
 * to Status, and forget() reads it once more, keeps a code that is not approved among the earlier
 * ones and clears it. m_paymentId and m_pixCode are the state these share; m_approvedId is set
 * only by an approval matching this amount and reference.
 */
#include "services/pix_payment_session.h"

#include "services/mercado_pago_service.h"

PixPaymentSession::PixPaymentSession(MercadoPagoService& service, QString description,
                                     QString payerEmail, QString externalReference, Money amount)
    : m_service(service),
      m_description(std::move(description)),
      m_payerEmail(std::move(payerEmail)),
      m_externalReference(std::move(externalReference)),
      m_amount(amount) {}

QCoro::Task<PixPaymentSession::Created> PixPaymentSession::create() {
    // A copy is walked because the loop removes closed entries from m_earlier as it goes.
    const QList<QPair<QString, QString>> earlier = m_earlier;
    for (const auto& [id, code] : earlier) {
        const std::optional<OrderedJson> payment = co_await m_service.getPaymentStatus(id);
        // Unread, it may be paid: no second code goes out on a guess.
        if (!payment || MercadoPagoService::paymentIdOf(*payment) != id) co_return Created::Failed;
        const QString status = payment->value(u"status").toString();
        if (MercadoPagoService::isApprovedFor(*payment, m_amount, m_externalReference)) {
            m_paymentId = id;
            m_pixCode = code;
            m_approvedId = id;
            co_return Created::AlreadyPaid;
        }
        const bool open = MercadoPagoService::isStillPayable(status);
        // An open payment without a code cannot be shown again, so it stays in m_earlier (it may
        // still be paid) and the next one is tried.
        if (open && !code.isEmpty()) {
            m_paymentId = id;
            m_pixCode = code;
            co_return Created::Ok;
        }
        // Refused or lapsed: it can never be paid, so it is not read again.
        if (!open) m_earlier.removeAll(QPair<QString, QString>(id, code));
    }
    const std::optional<OrderedJson> reply = co_await m_service.createPixPayment(
        m_description, m_payerEmail, m_externalReference, m_amount);
    if (!reply) co_return Created::Failed;
    m_paymentId = MercadoPagoService::paymentIdOf(*reply);
    m_pixCode = MercadoPagoService::pixCodeOf(*reply);
    // NoCode keeps m_paymentId, so check() and forget() still reach the payment that was created.
    if (m_pixCode.isEmpty()) co_return Created::NoCode;
    co_return Created::Ok;
}

QCoro::Task<PixPaymentSession::Check> PixPaymentSession::check() {
    Check result;
    if (m_paymentId.isEmpty()) co_return result;
    const QString id = m_paymentId;
    const std::optional<OrderedJson> reply = co_await m_service.getPaymentStatus(id);
    // Set before the early return, so a read with no answer is reported while the result stays
    // Failed.
    m_lastReadFailed = !reply;
    if (!reply) co_return result;
    result.providerStatus = reply->value(u"status").toString();
    if (result.providerStatus == QLatin1String("approved")) {
        // An approval counts only for the payment that was asked for.
        if (MercadoPagoService::paymentIdOf(*reply) == id &&
            MercadoPagoService::isApprovedFor(*reply, m_amount, m_externalReference)) {
            m_approvedId = id;
            result.status = Status::Approved;
        } else {
            // Approved, but for another id, amount or reference: m_approvedId is left untouched.
            result.status = Status::Mismatch;
        }
    } else if (result.providerStatus == QLatin1String("pending")) {
        result.status = Status::Pending;
    } else {
        result.status = Status::Other;
    }
    co_return result;
}

QCoro::Task<bool> PixPaymentSession::forget() {
    if (m_paymentId.isEmpty()) co_return false;
    // A failed read is not Approved either, so its code is kept and read again by the next
    // create().
    const Check last = co_await check();
    // Still payable: looked at again before another code is made.
    if (last.status != Status::Approved && !m_pixCode.isEmpty() &&
        !m_earlier.contains(QPair<QString, QString>(m_paymentId, m_pixCode)))
        m_earlier.append({m_paymentId, m_pixCode});
    // Cleared whatever the check found, so hasPayment() turns false and the next create() starts
    // from m_earlier.
    m_paymentId.clear();
    m_pixCode.clear();
    co_return last.status == Status::Approved;
}
