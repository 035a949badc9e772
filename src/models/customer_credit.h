#pragma once

#include <QString>

#include "utils/money.h"

class OrderedJson;

// A customer's store-credit summary.
struct CustomerCredit {
    Money creditLimit{};
    Money usedCredit{};
    Money availableCredit{};

    // Lenient; never fails. Without "available_credit" the available credit
    // is the limit less what is used, never below 0.
    static CustomerCredit fromJson(const OrderedJson& map);

    QString formattedCreditLimit() const;
    QString formattedUsedCredit() const;
    QString formattedAvailableCredit() const;

    bool operator==(const CustomerCredit& other) const = default;
};
