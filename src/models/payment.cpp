/*
 * Converts one sale payment between the backend's map and a struct, and derives its method,
 * store-credit flag and display texts from the stored code. fromJson never fails and gives each
 * unreadable field a default, while toJson writes every key in a fixed order, with notes as null
 * when absent. The method helpers read the stored code through payment_method and never rewrite
 * it, so an unknown code goes back out exactly as it was read.
 */
#include "models/payment.h"

#include "utils/json_readers.h"
#include "utils/json_write.h"
#include "utils/money.h"
#include "utils/ordered_json.h"

Payment Payment::fromJson(const OrderedJson& map) {
    TextFormReader in(map);
    Payment p;
    p.id = in.integer("id").value_or(0);
    p.saleId = in.integer("sale_id").value_or(0);
    p.amount = in.money("amount").value_or(Money());
    p.paymentMethod = in.text("payment_method").value_or(QString());
    // A missing or unreadable installment count reads as 1, matching the field's default, not 0.
    p.installments = in.integer("installments").value_or(1);
    p.notes = in.text("notes");
    p.createdAt = in.dateTimeOrNow("created_at");
    return p;
}

OrderedJson Payment::toJson() const {
    OrderedJson out = OrderedJson::object();
    out.insert(QStringLiteral("id"), id);
    out.insert(QStringLiteral("sale_id"), saleId);
    out.insert(QStringLiteral("amount"), amount.toJson());
    out.insert(QStringLiteral("payment_method"), paymentMethod);
    out.insert(QStringLiteral("installments"), installments);
    out.insert(QStringLiteral("notes"), json_write::orNull(notes));
    out.insert(QStringLiteral("created_at"), createdAt.toIso8601String());
    return out;
}

std::optional<PaymentMethod> Payment::method() const {
    return payment_method::storedMethod(paymentMethod);
}

bool Payment::isStoreCredit() const {
    return payment_method::isStoreCredit(paymentMethod);
}

QString Payment::formattedPaymentMethod() const {
    // Passing true shows a stored transfer by its label, where a pending sale's listing keeps the
    // code.
    return payment_method::storedLabel(paymentMethod, true);
}

QString Payment::formattedAmount() const {
    return amount.format();
}

QString Payment::formattedPaymentDate() const {
    return createdAt.formatDate();
}

QString Payment::formattedPaymentDateTime() const {
    return createdAt.formatDateTime();
}

QString Payment::toString() const {
    return QStringLiteral("Payment(id: %1, amount: %2, method: %3)")
        .arg(QString::number(id), formattedAmount(), formattedPaymentMethod());
}
