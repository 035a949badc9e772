#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "models/pending_sale.h"
#include "models/sale.h"
#include "providers/debt_payment_settlement.h"
#include "services/customer_service.h"
#include "utils/money.h"

struct DebtPaymentChoice;

// Receiving a customer's debt payments, one for every place that does it
// (the account page and the side panel): it pays through the till journal,
// says what the answer or a read found, and lets a finding leave the
// journal only once the seller has been shown it. The host draws, reads the
// account and decides what to reload; this says and settles.
class DebtPaymentDesk : public QObject {
public:
    // `host` shows the messages; `verify` reads the account again (offered
    // by a message standing for a payment not yet confirmed); `busyChanged`
    // redraws the pay button; `shown` says whether the host is still shown
    // (a hidden host tells nothing, and what it did not tell stays found).
    DebtPaymentDesk(QWidget* host, qint64 customerId, std::function<void()> verify,
                    std::function<void()> busyChanged, std::function<bool()> shown);

    bool paying() const { return m_paying; }
    // A payment of the customer waits for the read that tells its fate.
    bool awaitsCheck() const;

    // Judges the customer's journaled payments by the purchases just read
    // (none: they could not be read).
    QList<debt_payment::Finding> judge(const std::optional<QList<Sale>>& history) const;
    // Tells what `findings` hold, if anything (true then), and marks them seen.
    bool tell(const QList<debt_payment::Finding>& findings);
    static bool landed(const QList<debt_payment::Finding>& findings);

    enum class End {
        NotSent,   // busy, awaiting a check, signed out (said), or the host went
        Held,      // nothing sent: what settling found first was said
        Unknown,   // sent, no answer told: the host reads the account back
        Failed,    // refused or not sent: said
        Recorded,  // the answer was said
    };
    // Pays `choice` over `sales`, the open sales the seller saw.
    QCoro::Task<End> pay(CustomerService service, QString customerName, QList<PendingSale> sales,
                         DebtPaymentChoice choice);
    // After the account was read again following a recorded payment: a copy
    // the backend made of it, named.
    void tellCopies(const QList<Sale>& history);

private:
    QPointer<QWidget> m_host;
    qint64 m_customerId;
    std::function<void()> m_verify;
    std::function<void()> m_busyChanged;
    std::function<bool()> m_shown;
    bool m_paying = false;
    QPointer<QWidget> m_notice;  // the message standing for a payment unconfirmed
    QString m_lastReference;     // the last payment answered, and its amount
    Money m_lastAmount;
};
