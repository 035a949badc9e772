#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <optional>

#include "models/payment.h"
#include "models/sale_item_complete.h"
#include "utils/date_time.h"
#include "utils/money.h"

class OrderedJson;

// A saved sale with its payments and lines, as the backend returns it.
struct Sale {
    qint64 id = 0;
    qint64 companyId = 0;
    std::optional<qint64> customerId{};
    std::optional<QString> customerCpf{};
    qint64 userId = 0;
    Money totalAmount{};
    Money discountAmount{};
    Money additionalAmount{};
    Money finalAmount{};  // what the customer owes
    Money totalPaid{};
    Money remainingAmount{};
    QString status{};  // the sale's own state ("completed", "cancelled")
    DateTime saleDate{};
    std::optional<QString> notes{};
    DateTime createdAt{};
    DateTime updatedAt{};
    std::optional<QString> userName{};
    std::optional<QString> customerName{};
    qint64 daysOverdue = 0;
    QString paymentStatus = QStringLiteral("pending");
    qint64 paymentsCount = 0;
    qint64 itemsCount = 0;
    QList<Payment> payments{};
    QList<SaleItemComplete> items{};

    // Lenient: values are read through their text form, so an integer field
    // holding 5.0 reads 0; missing or unreadable dates read as now. Without
    // "remaining_amount" the remainder is final amount less paid, never below
    // 0. Throws JsonTypeError only when "payments" or "items" lists something
    // that is not an object.
    static Sale fromJson(const OrderedJson& map);
    OrderedJson toJson() const;

    // Case-sensitive status rules.
    bool isPending() const;
    bool isCompleted() const;
    bool isCancelled() const;
    bool isOverdue() const;
    // "Cancelada", "Quitada", "Em Atraso" or "Pendente".
    QString statusDisplay() const;

    QString formattedFinalAmount() const;
    QString formattedTotalPaid() const;
    QString formattedRemainingAmount() const;
    QString formattedSaleDate() const;      // "dd/MM/yyyy", no zone shift
    QString formattedSaleDateTime() const;  // "dd/MM/yyyy HH:mm", no zone shift
    QString toString() const;

    // A sale is identified by its id within its company.
    bool operator==(const Sale& other) const {
        return id == other.id && companyId == other.companyId;
    }
    size_t hashCode() const { return qHash(id) ^ qHash(companyId); }
};

inline size_t qHash(const Sale& sale, size_t seed = 0) noexcept {
    return sale.hashCode() ^ seed;
}
