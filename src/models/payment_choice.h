#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "models/payment_method.h"
#include "utils/money.h"

// One payment of the payment sheet: its method, its share and, for cash,
// what the customer handed over and the change.
struct ChosenPayment {
    PaymentMethod method = PaymentMethod::Cash;
    Money amount{};
    std::optional<Money> amountPaid{};
    std::optional<Money> change{};
    // A PIX the customer already paid (offered by the sheet): no provider
    // page opens for this share.
    std::optional<QString> providerPaymentId{};
};

// What the payment sheet hands back: the payments in the order the methods
// were chosen, whether they split the sale, and the amount it was given.
struct PaymentChoice {
    QList<ChosenPayment> payments;
    bool hasMultiple = false;
    Money total{};
};
