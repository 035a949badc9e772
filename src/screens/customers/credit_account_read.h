#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <optional>

#include "models/customer.h"
#include "models/customer_credit.h"
#include "models/payment_method.h"
#include "models/pending_sale.h"
#include "services/credit_account_rules.h"
#include "services/customer_service.h"
#include "utils/outcome.h"

// The four reads of a customer's credit account, each with its own outcome:
// one failing read never stops the others.
struct CreditAccountRead {
    Outcome<Customer> customer = Outcome<Customer>::failure(QString());
    Outcome<CustomerCredit> credit = Outcome<CustomerCredit>::failure(QString());
    Outcome<QList<PendingSale>> pendingSales = Outcome<QList<PendingSale>>::failure(QString());
    Outcome<CustomerSalesHistory> history = Outcome<CustomerSalesHistory>::failure(QString());
};

// Reads the customer, its credit, its open credit sales and its purchases one
// after the other, always for `customerId`, and writes one console line per
// read. The service is copied, so a read under way outlives whoever asked
// for it; once `owner` is gone no further read is sent.
QCoro::Task<CreditAccountRead> readCreditAccount(CustomerService service, qint64 customerId,
                                                 QString tag, QPointer<QObject> owner);

// What became of one payment sent over several credit sales: the backend's
// result, or the failure's text form and whether the payment may have been
// recorded all the same (then it is read back, never sent again).
struct DebtPaymentSent {
    std::optional<DebtPaymentResult> result;
    QString failure;
    bool outcomeUnknown = false;
};
QCoro::Task<DebtPaymentSent> sendDebtPayment(CustomerService service, QList<qint64> saleIds,
                                             Money amount, PaymentMethod method, QString notes);

// Judges a payment whose answer was lost by the open sales just read and
// forgets it once the judgement is final (not while they could not be read
// or the payment may still be on its way). None when none was waiting.
std::optional<credit_account::DebtPaymentCheck> judgeUnconfirmedPayment(
    std::optional<credit_account::UnconfirmedDebtPayment>& unconfirmed,
    const Outcome<QList<PendingSale>>& pendingSales);
