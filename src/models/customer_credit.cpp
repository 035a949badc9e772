/*
 * Builds a customer's credit summary from a backend record, reading each amount leniently, and
 * formats its three amounts for display.
 */
#include "models/customer_credit.h"

#include <algorithm>

#include "utils/json_readers.h"

CustomerCredit CustomerCredit::fromJson(const OrderedJson& map) {
    TextFormReader in(map);
    CustomerCredit credit;
    credit.creditLimit = in.money("credit_limit").value_or(Money());
    credit.usedCredit = in.money("used_credit").value_or(Money());
    // A present key is taken as it is, or as 0 if it does not read, and is not checked against the
    // other two; without it, a limit of 100 and 130 used give max(-30, 0) = 0.
    if (in.present("available_credit"))
        credit.availableCredit = in.money("available_credit").value_or(Money());
    else
        credit.availableCredit = std::max(credit.creditLimit - credit.usedCredit, Money());
    return credit;
}

QString CustomerCredit::formattedCreditLimit() const {
    return creditLimit.format();
}

QString CustomerCredit::formattedUsedCredit() const {
    return usedCredit.format();
}

QString CustomerCredit::formattedAvailableCredit() const {
    return availableCredit.format();
}
