#pragma once

#include <QString>
#include <optional>

#include "utils/date_time.h"
#include "utils/money.h"

class OrderedJson;

// One open credit sale of a customer.
struct PendingSale {
    qint64 id = 0;  // the sale's id
    Money remainingAmount{};
    DateTime saleDate{};
    qint64 daysOverdue = 0;
    std::optional<QString> notes{};
    std::optional<QString> paymentMethod{};

    // Lenient; never fails. Without "remaining_amount" what is owed is
    // "final_amount" less "total_paid", never below 0; a missing date is now.
    static PendingSale fromJson(const OrderedJson& map);

    QString formattedDate() const;  // "dd/MM/yyyy"
    // The method's label; "N/A" without one, an unknown code as stored.
    QString formattedPaymentMethod() const;
    QString formattedRemainingAmount() const;

    bool operator==(const PendingSale& other) const = default;
};
