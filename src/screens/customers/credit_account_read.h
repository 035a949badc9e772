#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <optional>

#include "models/customer.h"
#include "models/customer_credit.h"
#include "models/pending_sale.h"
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

// The purchases the read holds, none when they could not be read: then no
// payment can be judged by its record.
std::optional<QList<Sale>> historyRecords(const CreditAccountRead& read);
