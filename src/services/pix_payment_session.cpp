#include "services/pix_payment_session.h"

#include "services/mercado_pago_service.h"

PixPaymentSession::PixPaymentSession(MercadoPagoService& service, QString description,
                                     QString payerEmail, QString externalReference, double amount)
    : m_service(service),
      m_description(std::move(description)),
      m_payerEmail(std::move(payerEmail)),
      m_externalReference(std::move(externalReference)),
      m_amount(amount) {}

QCoro::Task<PixPaymentSession::Created> PixPaymentSession::create() {
    const std::optional<OrderedJson> reply =
        co_await m_service.createPixPayment(m_description, m_payerEmail, m_externalReference, m_amount);
    if (!reply) co_return Created::Failed;
    m_paymentId = MercadoPagoService::paymentIdOf(*reply);
    m_pixCode = MercadoPagoService::pixCodeOf(*reply);
    if (m_pixCode.isEmpty()) co_return Created::NoCode;
    co_return Created::Ok;
}

QCoro::Task<PixPaymentSession::Check> PixPaymentSession::check() {
    Check result;
    if (m_paymentId.isEmpty()) co_return result;
    const QString id = m_paymentId;
    const std::optional<OrderedJson> reply = co_await m_service.getPaymentStatus(id);
    if (!reply) co_return result;
    result.providerStatus = reply->value(u"status").toString();
    if (result.providerStatus == QLatin1String("approved")) {
        // An approval counts only for the payment that was asked for.
        if (MercadoPagoService::paymentIdOf(*reply) == id &&
            MercadoPagoService::isApprovedFor(*reply, m_amount, m_externalReference)) {
            m_approvedId = id;
            result.status = Status::Approved;
        } else {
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
    const Check last = co_await check();
    m_paymentId.clear();
    m_pixCode.clear();
    co_return last.status == Status::Approved;
}
