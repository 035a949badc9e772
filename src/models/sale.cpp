/*
 * Converts a Sale to and from OrderedJson and answers status questions about it. fromJson reads
 * the plain fields through TextFormReader with defaults and works out remainingAmount when the
 * reply lacks it. It hands the nested payments and items to Payment::fromJson and
 * SaleItemComplete::fromJson through readList. toJson writes every field back, with absent
 * optionals as null and the nested lists through their own toJson. The status predicates combine
 * paymentStatus, status, remainingAmount and daysOverdue, and statusDisplay takes the first one
 * that holds; the format helpers go through Money and DateTime.
 */
#include "models/sale.h"

#include <algorithm>

#include "utils/json_readers.h"
#include "utils/json_type_error.h"
#include "utils/json_write.h"
#include "utils/ordered_json.h"

namespace {

// Each element must be an object; anything but a list reads as no elements.
template <typename Element>
QList<Element> readList(const OrderedJson* value, const char* key) {
    QList<Element> list;
    // A null pointer (key absent) and a non-list value both give an empty list. The key is used
    // only to label the error.
    if (!value || !value->isArray()) return list;
    list.reserve(value->size());
    for (const OrderedJson& element : value->elements()) {
        // Each element is checked in turn, so an exception part way through drops the elements
        // already read, and the Sale being built with them.
        if (!element.isObject())
            throw JsonTypeError(QLatin1StringView(key), element.typeName(),
                                QStringLiteral("Map<String, dynamic>"));
        list.append(Element::fromJson(element));
    }
    return list;
}

}  // namespace

Sale Sale::fromJson(const OrderedJson& map) {
    TextFormReader in(map);
    Sale s;
    s.id = in.integer("id").value_or(0);
    s.companyId = in.integer("company_id").value_or(0);
    // customerId stays optional, so a missing id is written back as null rather than 0.
    s.customerId = in.integer("customer_id");
    s.customerCpf = in.text("customer_cpf");
    s.userId = in.integer("user_id").value_or(0);
    s.totalAmount = in.money("total_amount").value_or(Money());
    s.discountAmount = in.money("discount_amount").value_or(Money());
    s.additionalAmount = in.money("additional_amount").value_or(Money());
    s.finalAmount = in.money("final_amount").value_or(Money());
    s.totalPaid = in.money("total_paid").value_or(Money());
    // Only absence triggers the derivation; a present but unreadable value becomes 0. Example:
    // final 100,00 and paid 30,00 with no key give 70,00; paid 120,00 gives max(-20,00, 0) = 0.
    if (in.present("remaining_amount"))
        s.remainingAmount = in.money("remaining_amount").value_or(Money());
    else
        s.remainingAmount = std::max(s.finalAmount - s.totalPaid, Money());
    s.status = in.text("status").value_or(QString());
    s.saleDate = in.dateTimeOrNow("sale_date");
    s.notes = in.text("notes");
    s.createdAt = in.dateTimeOrNow("created_at");
    s.updatedAt = in.dateTimeOrNow("updated_at");
    s.userName = in.text("user_name");
    s.customerName = in.text("customer_name");
    s.daysOverdue = in.integer("days_overdue").value_or(0);
    // This default equals the member's default, so a missing key and a default-built Sale agree.
    s.paymentStatus = in.text("payment_status").value_or(QStringLiteral("pending"));
    s.paymentsCount = in.integer("payments_count").value_or(0);
    s.itemsCount = in.integer("items_count").value_or(0);
    // find may return null, which readList treats as no elements.
    s.payments = readList<Payment>(in.find("payments"), "payments");
    s.items = readList<SaleItemComplete>(in.find("items"), "items");
    return s;
}

OrderedJson Sale::toJson() const {
    using json_write::orNull;
    OrderedJson out = OrderedJson::object();
    out.insert(QStringLiteral("id"), id);
    out.insert(QStringLiteral("company_id"), companyId);
    out.insert(QStringLiteral("customer_id"), orNull(customerId));
    out.insert(QStringLiteral("customer_cpf"), orNull(customerCpf));
    out.insert(QStringLiteral("user_id"), userId);
    out.insert(QStringLiteral("total_amount"), totalAmount.toJson());
    out.insert(QStringLiteral("discount_amount"), discountAmount.toJson());
    out.insert(QStringLiteral("additional_amount"), additionalAmount.toJson());
    out.insert(QStringLiteral("final_amount"), finalAmount.toJson());
    out.insert(QStringLiteral("total_paid"), totalPaid.toJson());
    // remainingAmount is always written, so a derived value goes out explicitly and a later read
    // takes it as given instead of deriving it again.
    out.insert(QStringLiteral("remaining_amount"), remainingAmount.toJson());
    out.insert(QStringLiteral("status"), status);
    out.insert(QStringLiteral("sale_date"), saleDate.toIso8601String());
    out.insert(QStringLiteral("notes"), orNull(notes));
    out.insert(QStringLiteral("created_at"), createdAt.toIso8601String());
    out.insert(QStringLiteral("updated_at"), updatedAt.toIso8601String());
    out.insert(QStringLiteral("user_name"), orNull(userName));
    out.insert(QStringLiteral("customer_name"), orNull(customerName));
    out.insert(QStringLiteral("days_overdue"), daysOverdue);
    out.insert(QStringLiteral("payment_status"), paymentStatus);
    out.insert(QStringLiteral("payments_count"), paymentsCount);
    out.insert(QStringLiteral("items_count"), itemsCount);
    // Empty lists are written as [] rather than left out.
    OrderedJson paymentList = OrderedJson::array();
    for (const Payment& payment : payments) paymentList.append(payment.toJson());
    out.insert(QStringLiteral("payments"), paymentList);
    OrderedJson itemList = OrderedJson::array();
    for (const SaleItemComplete& item : items) itemList.append(item.toJson());
    out.insert(QStringLiteral("items"), itemList);
    return out;
}

bool Sale::isPending() const {
    // Both conditions must hold, and the comparison is exact: "Pending" does not match.
    return paymentStatus == u"pending" && remainingAmount.isPositive();
}

bool Sale::isCompleted() const {
    // A sale with nothing left to pay counts as completed whatever its paymentStatus. A status
    // such as "partial" with a positive remainder is neither pending nor completed.
    return paymentStatus == u"completed" || !remainingAmount.isPositive();
}

bool Sale::isCancelled() const {
    return paymentStatus == u"cancelled" || status == u"cancelled";
}

bool Sale::isOverdue() const {
    // A cancelled sale is never overdue, whatever its daysOverdue.
    return daysOverdue >= 1 && !isCancelled();
}

QString Sale::statusDisplay() const {
    // The order decides overlaps. A cancelled sale with nothing left shows "Cancelada", not
    // "Quitada", and a paid-off sale with daysOverdue 5 shows "Quitada".
    if (isCancelled()) return QStringLiteral("Cancelada");
    if (isCompleted()) return QStringLiteral("Quitada");
    if (isOverdue()) return QStringLiteral("Em Atraso");
    return QStringLiteral("Pendente");
}

QString Sale::formattedFinalAmount() const {
    return finalAmount.format();
}

QString Sale::formattedTotalPaid() const {
    return totalPaid.format();
}

QString Sale::formattedRemainingAmount() const {
    return remainingAmount.format();
}

QString Sale::formattedSaleDate() const {
    return saleDate.formatDate();
}

QString Sale::formattedSaleDateTime() const {
    return saleDate.formatDateTime();
}

QString Sale::toString() const {
    // The multi-argument arg fills %1 to %4 in one pass, so a paymentStatus that contains "%1" is
    // not substituted again.
    return QStringLiteral("Sale(id: %1, finalAmount: %2, remainingAmount: %3, status: %4)")
        .arg(QString::number(id), formattedFinalAmount(), formattedRemainingAmount(),
             paymentStatus);
}
