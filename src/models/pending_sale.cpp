/*
 * Reads one open credit sale of a customer leniently from a backend map and formats its date,
 * payment method and the amount still owed. The amount owed is taken as sent or, when the backend
 * leaves it out, derived from the final amount and what was paid.
 */
#include "models/pending_sale.h"

#include <algorithm>

#include "models/payment_method.h"
#include "utils/json_readers.h"

PendingSale PendingSale::fromJson(const OrderedJson& map) {
    TextFormReader in(map);
    PendingSale sale;
    sale.id = in.integer("id").value_or(0);
    if (in.present("remaining_amount")) {
        sale.remainingAmount = in.money("remaining_amount").value_or(Money());
    } else {
        const Money finalAmount = in.money("final_amount").value_or(Money());
        const Money totalPaid = in.money("total_paid").value_or(Money());
        // A final amount of 80 with 100 paid gives max(−20, 0) = 0; a "remaining_amount" that is
        // present but does not read becomes 0 and does not fall back to this sum.
        sale.remainingAmount = std::max(finalAmount - totalPaid, Money());
    }
    sale.saleDate = in.dateTimeOrNow("sale_date");
    sale.daysOverdue = in.integer("days_overdue").value_or(0);
    sale.notes = in.text("notes");
    sale.paymentMethod = in.text("payment_method");
    return sale;
}

QString PendingSale::formattedDate() const {
    return saleDate.formatDate();
}

QString PendingSale::formattedPaymentMethod() const {
    if (!paymentMethod) return QStringLiteral("N/A");
    // A credit sale's transfer keeps its code, unlike a payment's.
    return payment_method::storedLabel(*paymentMethod, false);
}

QString PendingSale::formattedRemainingAmount() const {
    return remainingAmount.format();
}
