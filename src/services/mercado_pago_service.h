#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

#include "utils/money.h"
#include "utils/ordered_json.h"

// The client of the payment provider's REST API (MercadoPago): checkout
// preferences, PIX payments and the status of a payment. It talks to the
// provider directly, with the installation's access token as a Bearer
// credential, one attempt per call. Every operation answers the provider's
// decoded reply object, or none when anything went wrong; it never throws.
// The token never reaches the log, and neither do request or reply bodies.
class MercadoPagoService {
public:
    // `timeout`: the longest wait for one reply.
    explicit MercadoPagoService(std::chrono::milliseconds timeout = std::chrono::seconds(60));

    // POST /checkout/preferences; the caller reads "init_point". `payer` is
    // sent only when it holds a non-empty "email".
    QCoro::Task<std::optional<OrderedJson>> createPaymentPreference(
        QString description, QString externalReference, std::optional<OrderedJson> payer,
        Money amount);
    // POST /v1/payments for a PIX payment; the caller reads "id" and the copy
    // and paste code under "point_of_interaction"."transaction_data"."qr_code".
    QCoro::Task<std::optional<OrderedJson>> createPixPayment(QString description,
                                                             QString payerEmail,
                                                             QString externalReference,
                                                             Money amount);
    // GET /v1/payments/<id>; the caller reads "status".
    QCoro::Task<std::optional<OrderedJson>> getPaymentStatus(QString paymentId);

    // Whether a payment record is an approved payment of exactly `amount`
    // (to the cent) for `externalReference`: an approval of some other
    // payment never pays a share.
    static bool isApprovedFor(const OrderedJson& payment, Money amount,
                              const QString& externalReference);
    // Whether a payment in this status may still be paid (a shown PIX not
    // yet approved, refused or lapsed).
    static bool isStillPayable(const QString& status);
    // The payment's id as text ("id" may come as a number or as text); empty when absent.
    static QString paymentIdOf(const OrderedJson& payment);
    // The PIX copy-and-paste code of a created payment; empty when absent.
    static QString pixCodeOf(const OrderedJson& payment);

    // A new key per PIX payment, so a repeated request for one payment is
    // recognised and two payments never share one. Tests put their own in place.
    std::function<QString()> idempotencyKey;

    std::chrono::milliseconds timeout() const { return m_timeout; }

private:
    std::chrono::milliseconds m_timeout;
};
