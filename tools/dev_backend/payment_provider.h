#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

namespace devbackend {

// One payment created at the stand-in payment provider.
struct ProviderPayment {
    qint64 id = 0;
    double amount = 0;
    QString description;
    QString externalReference;
    QString payerEmail;
    QString status = QStringLiteral("pending");  // pending, approved, rejected
    QString idempotencyKey;
    QDateTime createdAt;
};

// The stand-in payment provider's records: PIX payments and checkout
// preferences, under "/mercadopago" of the stand-in server. It accepts one
// access token, set by whoever starts it (none: every request is refused).
struct PaymentProviderState {
    QByteArray accessToken;
    QMap<qint64, ProviderPayment> payments;
    qint64 nextPaymentId = 1000001;
    int preferences = 0;

    ProviderPayment* payment(qint64 id) {
        auto it = payments.find(id);
        return it == payments.end() ? nullptr : &*it;
    }
    // Sets a pending payment's status ("approved" or "rejected"); false when
    // there is no such pending payment.
    bool decide(qint64 id, const QString& status) {
        ProviderPayment* p = payment(id);
        if (!p || p->status != QLatin1String("pending")) return false;
        p->status = status;
        return true;
    }
};

}  // namespace devbackend
