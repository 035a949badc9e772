#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>

#include "models/customer.h"
#include "models/customer_credit.h"
#include "models/pending_sale.h"
#include "models/sale.h"
#include "services/http_client.h"
#include "utils/app_exception.h"
#include "utils/ordered_json.h"

// One page of the customer list.
struct CustomersPage {
    bool success = true;
    QList<Customer> customers;
    OrderedJson pagination;  // the reply's "pagination" as received
};

// A customer's purchases on credit.
struct CustomerSalesHistory {
    bool success = true;
    QList<Sale> salesHistory;
    OrderedJson summary = OrderedJson::object();  // as received; empty when the reply has none
};

// What the backend made of one payment spread over several credit sales.
struct DebtPaymentResult {
    bool success = true;
    OrderedJson processedSales;
    OrderedJson totalPayment;
    OrderedJson remainingPayment;
    OrderedJson message;  // the reply's top-level "message", null when absent
};

// A failure of a request that changes something, after the request reached
// the backend without an answer that says what it did: the wait ran out, the
// connection fell after sending, a 5xx, or a reply cut short or unreadable.
// The change may have been made, so the caller reads back what the backend
// holds before sending it again. Its text form is the service's usual one.
class OutcomeUnknownException : public AppException {
public:
    using AppException::AppException;
    FailureReason describe() const override {
        FailureReason failure = AppException::describe();
        failure.outcomeUnknown = true;
        return failure;
    }
};

// The client of the customer and store-credit endpoints. It sends its own
// requests beside the backend client: its own headers, one attempt each, and
// its own reading of the replies. Every failure reaches the caller as an
// AppException whose message starts with the operation's text ("Erro ao
// criar cliente: ...") followed by the text form of what went wrong; an
// OutcomeUnknownException when a POST, PUT or DELETE may have been carried out.
//
// It keeps no state: each screen holds its own instance.
class CustomerService {
public:
    // `timeout`: the longest wait for one reply; a request is never repeated.
    explicit CustomerService(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    std::chrono::milliseconds timeout() const { return m_timeout; }
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    static constexpr int kPageSize = 20;

    QCoro::Task<CustomersPage> getCustomers(int page);
    QCoro::Task<Customer> getCustomer(qint64 id);
    // The new customer's id.
    QCoro::Task<qint64> createCustomer(Customer customer);
    QCoro::Task<> updateCustomer(Customer customer);
    QCoro::Task<> deleteCustomer(qint64 id);
    QCoro::Task<CustomerCredit> checkCredit(qint64 customerId);
    QCoro::Task<QList<PendingSale>> getPendingSales(qint64 customerId);
    // Reads the credit endpoint's history and, when that fails, the general
    // sales history of the customer.
    QCoro::Task<CustomerSalesHistory> getSalesHistory(qint64 customerId);
    QCoro::Task<DebtPaymentResult> payMultipleDebts(QList<qint64> saleIds, Money amount,
                                                    QString paymentMethod, QString notes);
    QCoro::Task<> updateCreditLimit(qint64 customerId, Money creditLimit);

    // "Content-Type" and the bearer "Authorization", in that order; throws
    // AppException("Token não encontrado") while nobody is signed in.
    static HttpHeaders _getHeaders();

    // Document and e-mail checks; the document ones look at the digits only.
    static bool isValidCPF(const QString& text);
    static bool isValidCNPJ(const QString& text);
    // The digits in the usual mask when there are exactly 11 (14); otherwise
    // the bare digits.
    static QString formatCPF(const QString& text);
    static QString formatCNPJ(const QString& text);
    // The whole text, untrimmed, has the shape name@domain.tld.
    static bool isValidEmail(const QString& text);

private:
    std::chrono::milliseconds m_timeout;
};
