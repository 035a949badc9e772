#include "models/payment_split.h"

#include <cmath>

#include "utils/money.h"

PaymentSplit::PaymentSplit(double totalAmount) : m_total(roundToCents(totalAmount)) {}

double PaymentSplit::roundToNearestFive(double x) {
    return std::round(x / 5) * 5;
}

double PaymentSplit::roundToCents(double x) {
    return money::roundToCents(x);
}

QList<PaymentMethod> PaymentSplit::chosen() const {
    QList<PaymentMethod> methods;
    for (const auto& share : m_shares) methods.append(share.first);
    return methods;
}

bool PaymentSplit::isChosen(PaymentMethod method) const {
    return chosen().contains(method);
}

double PaymentSplit::amountOf(PaymentMethod method) const {
    for (const auto& share : m_shares)
        if (share.first == method) return share.second;
    return 0;
}

void PaymentSplit::set(PaymentMethod method, double amount) {
    for (auto& share : m_shares)
        if (share.first == method) share.second = amount;
}

void PaymentSplit::toggle(PaymentMethod method) {
    const qsizetype at = chosen().indexOf(method);
    if (at >= 0) {
        m_shares.removeAt(at);
    } else {
        if (!m_shares.isEmpty()) m_multiple = true;
        m_shares.append({method, 0.0});
    }
    if (m_shares.size() == 1) {
        m_multiple = false;
        m_shares.first().second = m_total;
    } else if (m_shares.size() >= 2) {
        distributeEqually();
    }
}

void PaymentSplit::spread(double amount, const QList<PaymentMethod>& methods) {
    const qsizetype n = methods.size();
    if (n == 0) return;
    const double share = amount / double(n);
    double value = roundToNearestFive(share);
    if (std::fabs(double(n) * value - amount) > 5) value = roundToCents(share);
    double given = 0;
    for (qsizetype i = 0; i + 1 < n; ++i) {
        set(methods[i], value);
        given += value;
    }
    set(methods.last(), roundToCents(amount - given));
}

void PaymentSplit::distributeEqually() {
    spread(m_total, chosen());
}

void PaymentSplit::updateAmount(PaymentMethod method, const QString& text) {
    // Read as the seller writes money; what does not read (or passes the
    // ceiling, "1e17") counts as 0, never as a wrapped-around share.
    const double amount = money::fromCents(money::typedCents(text).value_or(0));
    set(method, amount);
    if (!m_multiple || m_shares.size() < 2) return;
    QList<PaymentMethod> others = chosen();
    others.removeAll(method);
    const double rest = roundToCents(m_total - amountOf(method));
    if (rest > 0) {
        spread(rest, others);
    } else {
        for (const PaymentMethod other : others) set(other, 0.0);
    }
}

void PaymentSplit::quickDistribute(const QString& mode) {
    if (m_shares.isEmpty()) return;
    if (mode == QLatin1String("equal")) {
        distributeEqually();
        return;
    }
    if (m_shares.size() != 2) return;
    if (mode == QLatin1String("half_half")) {
        const double half = roundToCents(m_total / 2);
        m_shares[0].second = half;
        m_shares[1].second = roundToCents(m_total - half);
    } else if (mode == QLatin1String("round_values")) {
        const double first = std::round(m_total / 2 / 10) * 10;
        m_shares[0].second = first;
        m_shares[1].second = roundToCents(m_total - first);
    }
}

double PaymentSplit::totalPaid() const {
    qint64 paid = 0;
    for (const auto& share : m_shares) paid += money::toCents(share.second);
    return money::fromCents(paid);
}

double PaymentSplit::remaining() const {
    return money::fromCents(money::toCents(m_total) - money::toCents(totalPaid()));
}

bool PaymentSplit::isComplete() const {
    return money::toCents(totalPaid()) == money::toCents(m_total);
}

bool PaymentSplit::canConfirm() const {
    if (m_shares.isEmpty()) return false;
    if (!m_multiple) return true;
    if (!isComplete()) return false;
    for (const auto& share : m_shares)
        if (money::toCents(share.second) <= 0) return false;
    return true;
}

void CashAmount::setText(const QString& text) {
    if (text.isEmpty()) {
        paid.reset();
        return;
    }
    const std::optional<qint64> typed = money::typedCents(text);
    if (typed)
        paid = money::fromCents(*typed);
    else
        paid.reset();
}

bool CashAmount::canConfirm() const {
    return paid && money::toCents(*paid) >= money::toCents(due);
}

bool CashAmount::isExact() const {
    return paid && money::toCents(*paid) == money::toCents(due);
}

double CashAmount::change() const {
    if (!canConfirm()) return 0.0;
    return double(money::toCents(*paid) - money::toCents(due)) / 100;
}

double CashAmount::missing() const {
    if (!paid || canConfirm()) return 0.0;
    return double(money::toCents(due) - money::toCents(*paid)) / 100;
}
