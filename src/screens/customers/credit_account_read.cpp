#include "screens/customers/credit_account_read.h"

#include <QDebug>

#include "providers/sales_changes.h"

namespace {

template <typename T>
void logRead(const QString& tag, const char* what, const Outcome<T>& outcome) {
    if (outcome.ok())
        qDebug().noquote() << "✅" << tag << what << "carregado(s)";
    else
        qWarning().noquote() << "❌" << tag << what << ":" << outcome.error();
}

}  // namespace

QCoro::Task<CreditAccountRead> readCreditAccount(CustomerService service, qint64 customerId,
                                                 QString tag, QPointer<QObject> owner) {
    CreditAccountRead read;
    read.customer = co_await attempt(service.getCustomer(customerId));
    logRead(tag, "Dados do cliente", read.customer);
    if (!owner) co_return read;
    read.credit = co_await attempt(service.checkCredit(customerId));
    logRead(tag, "Crédito", read.credit);
    if (!owner) co_return read;
    read.pendingSales = co_await attempt(service.getPendingSales(customerId));
    logRead(tag, "Vendas pendentes", read.pendingSales);
    if (!owner) co_return read;
    read.history = co_await attempt(service.getSalesHistory(customerId));
    logRead(tag, "Histórico de vendas", read.history);
    co_return read;
}

QCoro::Task<DebtPaymentSent> sendDebtPayment(CustomerService service, QList<qint64> saleIds,
                                             Money amount, PaymentMethod method, QString notes) {
    DebtPaymentSent sent;
    Outcome<DebtPaymentResult> paid = co_await attempt(service.payMultipleDebts(
        std::move(saleIds), amount, payment_method::code(method), std::move(notes)));
    if (paid.ok()) {
        sent.result = std::move(paid.value());
        sales_changes::raise();
        co_return sent;
    }
    sent.failure = paid.error();
    sent.outcomeUnknown = paid.reason().outcomeUnknown;
    // It may have been paid: reading the figures again costs little.
    if (sent.outcomeUnknown) sales_changes::raise();
    co_return sent;
}

std::optional<credit_account::DebtPaymentCheck> judgeUnconfirmedPayment(
    std::optional<credit_account::UnconfirmedDebtPayment>& unconfirmed,
    const Outcome<QList<PendingSale>>& pendingSales) {
    using credit_account::DebtPaymentCheck;
    if (!unconfirmed) return std::nullopt;
    const DebtPaymentCheck check = credit_account::checkDebtPayment(
        *unconfirmed, pendingSales.ok() ? std::optional(pendingSales.value()) : std::nullopt,
        credit_account::latePaymentNow());
    if (check.found != DebtPaymentCheck::Found::Unread &&
        check.found != DebtPaymentCheck::Found::NotYetSeen)
        unconfirmed.reset();
    return check;
}
