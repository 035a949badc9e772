/*
 * Runs the four credit-account reads one after another for the same customer. Each call is wrapped
 * in attempt, so a failure becomes that read's Outcome instead of ending the chain. After every
 * read, logRead writes a success line or a warning with the error, tagged by the caller's `tag`.
 */
#include "screens/customers/credit_account_read.h"

#include <QDebug>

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
    // Once the owner is gone, no further read is sent. The reads that were skipped keep their
    // default failure with an empty message.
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

std::optional<QList<Sale>> historyRecords(const CreditAccountRead& read) {
    // Both a failed read and a reply whose success flag is false give none.
    if (!read.history.ok() || !read.history.value().success) return std::nullopt;
    return read.history.value().salesHistory;
}
