#include "models/customer_credit.h"

#include <algorithm>

#include "utils/json_readers.h"
#include "utils/money.h"

CustomerCredit CustomerCredit::fromJson(const OrderedJson& map) {
    TextFormReader in(map);
    CustomerCredit credit;
    credit.creditLimit = in.real("credit_limit").value_or(0.0);
    credit.usedCredit = in.real("used_credit").value_or(0.0);
    if (in.present("available_credit"))
        credit.availableCredit = in.real("available_credit").value_or(0.0);
    else
        credit.availableCredit = std::max(credit.creditLimit - credit.usedCredit, 0.0);
    return credit;
}

QString CustomerCredit::formattedCreditLimit() const {
    return money::formatGuarded(creditLimit);
}

QString CustomerCredit::formattedUsedCredit() const {
    return money::formatGuarded(usedCredit);
}

QString CustomerCredit::formattedAvailableCredit() const {
    return money::formatGuarded(availableCredit);
}
