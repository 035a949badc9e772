#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

#include "utils/money.h"

class MercadoPagoService;

// One share of a sale paid by PIX through the payment provider: the PIX
// payment created for it (its id and copy-and-paste code) and the checks of
// its status. The provider page drives it; it holds no widget.
//
// A shown PIX is never simply dropped: before it is forgotten its status is
// read once, so a customer who paid just before the seller gave up still has
// the payment counted.
class PixPaymentSession {
public:
    PixPaymentSession(MercadoPagoService& service, QString description, QString payerEmail,
                      QString externalReference, Money amount);

    // PIX shown earlier for this share (id, copy-and-paste code): before a
    // new one is made each is read again, so a customer who paid a code the
    // seller had given up on is not asked to pay a second one.
    void setEarlier(QList<QPair<QString, QString>> earlier) { m_earlier = std::move(earlier); }
    const QList<QPair<QString, QString>>& earlier() const { return m_earlier; }

    // Ok: a code is held (new, or an earlier one still open, shown again);
    // AlreadyPaid: an earlier one was paid (approvedPaymentId() holds it).
    enum class Created { Ok, Failed, NoCode, AlreadyPaid };
    // Creates a new PIX payment (the one held, if any, is replaced) unless
    // an earlier one is paid or still open.
    QCoro::Task<Created> create();

    enum class Status { Approved, Pending, Other, Failed, Mismatch };
    struct Check {
        Status status = Status::Failed;
        QString providerStatus;  // the provider's "status" text
    };
    // Reads the status of the held payment. Approved only when the provider
    // approved exactly this share of this sale.
    QCoro::Task<Check> check();
    // Checks the held payment once and forgets it; true when it turned out
    // approved (the id is then kept in approvedPaymentId()).
    QCoro::Task<bool> forget();

    // The last status read got no answer from the provider: whether the
    // customer paid is not known (a paid PIX may hide behind it).
    bool lastReadFailed() const { return m_lastReadFailed; }

    bool hasPayment() const { return !m_paymentId.isEmpty(); }
    const QString& paymentId() const { return m_paymentId; }
    const QString& pixCode() const { return m_pixCode; }
    const QString& approvedPaymentId() const { return m_approvedId; }

private:
    MercadoPagoService& m_service;
    QString m_description;
    QString m_payerEmail;
    QString m_externalReference;
    Money m_amount;
    QString m_paymentId;
    QString m_pixCode;
    QString m_approvedId;
    bool m_lastReadFailed = false;
    QList<QPair<QString, QString>> m_earlier;
};
