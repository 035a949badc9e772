#pragma once

#include <QString>
#include <optional>

#include "models/payment_method.h"
#include "utils/date_time.h"
#include "utils/money.h"

class OrderedJson;

// One payment of a saved sale.
struct Payment {
    qint64 id = 0;
    qint64 saleId = 0;
    Money amount{};
    // The code as stored ("dinheiro", "cartao_credito", "pix", ...), kept so
    // that a record writes back what it read; method() tells what it means.
    QString paymentMethod{};
    qint64 installments = 1;
    std::optional<QString> notes{};
    DateTime createdAt{};  // the payment's date

    // Lenient: values are read through their text form; missing or unreadable
    // ones take the defaults above (a missing date reads as now). Never fails.
    static Payment fromJson(const OrderedJson& map);
    OrderedJson toJson() const;

    // The method the stored code names, in any case; none for another text.
    std::optional<PaymentMethod> method() const;
    // An entry of store credit: a debt recorded, not money received.
    bool isStoreCredit() const;

    // The method's label ("Cartão de Crédito"); an unknown code as stored.
    QString formattedPaymentMethod() const;
    QString formattedAmount() const;
    QString formattedPaymentDate() const;      // "dd/MM/yyyy"
    QString formattedPaymentDateTime() const;  // "dd/MM/yyyy HH:mm"
    QString toString() const;

    bool operator==(const Payment& other) const = default;
};
