#pragma once

#include <QString>
#include <optional>

#include "utils/date_time.h"

class OrderedJson;

// One payment of a saved sale.
struct Payment {
    qint64 id = 0;
    qint64 saleId = 0;
    double amount = 0.0;
    QString paymentMethod{};  // "dinheiro", "cartao_credito", "pix", ...
    qint64 installments = 1;
    std::optional<QString> notes{};
    DateTime createdAt{};  // the payment's date

    // Lenient: values are read through their text form; missing or unreadable
    // ones take the defaults above (a missing date reads as now). Never fails.
    static Payment fromJson(const OrderedJson& map);
    OrderedJson toJson() const;

    // The method's label ("Cartão de Crédito"); an unknown code as stored.
    QString formattedPaymentMethod() const;
    QString formattedAmount() const;
    QString formattedPaymentDate() const;      // "dd/MM/yyyy"
    QString formattedPaymentDateTime() const;  // "dd/MM/yyyy HH:mm"
    QString toString() const;

    bool operator==(const Payment& other) const = default;
};
