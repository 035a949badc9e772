/*
 * Keeps a sale's payment shares per chosen method and spreads the total again whenever the seller
 * chooses a method, drops one or types a share; CashAmount does the arithmetic of cash handed
 * over. The shares live in m_shares in the order chosen, and toggle, updateAmount and
 * quickDistribute rewrite them through set and spread. m_multiple marks split mode, while
 * m_multipleAsked keeps a split asked for by startMultiple until a second method is chosen, so
 * that falling back to one method restores split mode only in that case.
 */
#include "models/payment_split.h"

#include <cmath>

#include "utils/money.h"

double PaymentSplit::roundToNearestFive(double x) {
    // Halves go away from zero, as std::round does: 12.5 gives 2.5, rounded to 3, so 15.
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

Money PaymentSplit::amountOf(PaymentMethod method) const {
    for (const auto& share : m_shares)
        if (share.first == method) return share.second;
    return Money();
}

void PaymentSplit::set(PaymentMethod method, Money amount) {
    for (auto& share : m_shares)
        if (share.first == method) share.second = amount;
}

void PaymentSplit::toggle(PaymentMethod method) {
    const qsizetype at = chosen().indexOf(method);
    if (at >= 0) {
        m_shares.removeAt(at);
    } else {
        // Adding to a non-empty list always enters split mode, even without startMultiple.
        if (!m_shares.isEmpty()) m_multiple = true;
        m_shares.append({method, Money()});
    }
    if (m_shares.size() == 1) {
        // One method left pays everything, and split mode survives only if the button asked for it
        // and no second method was chosen since.
        m_multiple = m_multipleAsked;
        m_shares.first().second = m_total;
    } else if (m_shares.size() >= 2) {
        m_multipleAsked = false;  // the split is made: from here on it follows the choices
        distributeEqually();
    } else {
        m_multiple = m_multipleAsked = false;
    }
}

void PaymentSplit::leaveMultiple() {
    if (m_shares.size() >= 2) return;
    m_multiple = m_multipleAsked = false;
    if (!m_shares.isEmpty()) m_shares.first().second = m_total;
}

QList<PaymentMethod> PaymentSplit::emptyShares() const {
    QList<PaymentMethod> empty;
    for (const auto& share : m_shares)
        if (!share.second.isPositive()) empty.append(share.first);
    return empty;
}

void PaymentSplit::spread(Money amount, const QList<PaymentMethod>& methods) {
    const qsizetype n = methods.size();
    if (n == 0) return;
    const double share = amount.toDouble() / double(n);
    // For 100 over 3 methods the share is 33.33..., rounded to 35; 35 × 3 − 100 = 5 is not over R$
    // 5, so the shares are 35, 35 and 30.
    Money value = Money::fromDouble(roundToNearestFive(share));
    // Rounded to fives only while the last share stays within R$ 5 of the others.
    if ((value * qint64(n) - amount).abs() > Money::fromCents(500))
        value = Money::fromDouble(share);
    for (qsizetype i = 0; i + 1 < n; ++i) set(methods[i], value);
    // The last share takes what is left, so the shares add up to the cent.
    set(methods.last(), amount - value * qint64(n - 1));
}

void PaymentSplit::distributeEqually() {
    spread(m_total, chosen());
}

void PaymentSplit::updateAmount(PaymentMethod method, const QString& text) {
    // Read as the seller writes money; what does not read (or passes the
    // ceiling, "1e17") counts as 0, never as a wrapped-around share.
    set(method, Money::fromCents(money::typedCents(text).value_or(0)));
    // In single mode, or before a second method is chosen, the typed share stands alone and no
    // other share moves.
    if (!m_multiple || m_shares.size() < 2) return;
    QList<PaymentMethod> others = chosen();
    others.removeAll(method);
    const Money rest = m_total - amountOf(method);
    // With a total of 100 and 120 typed into one of two methods, the rest is −20, so the other
    // share becomes 0 and remaining() shows −20.
    if (rest.isPositive()) {
        spread(rest, others);
    } else {
        for (const PaymentMethod other : others) set(other, Money());
    }
}

void PaymentSplit::quickDistribute(const QString& mode) {
    if (m_shares.isEmpty()) return;
    if (mode == QLatin1String("equal")) {
        distributeEqually();
        return;
    }
    // half_half and round_values act only on exactly two shares; any other count, or an unknown
    // mode, leaves the shares as they are.
    if (m_shares.size() != 2) return;
    const double total = m_total.toDouble();
    if (mode == QLatin1String("half_half")) {
        const Money half = Money::fromDouble(total / 2);
        m_shares[0].second = half;
        m_shares[1].second = m_total - half;
    } else if (mode == QLatin1String("round_values")) {
        // Half the total, rounded to tens: a total of 95 gives 47.5 / 10 = 4.75, rounded to 5, so
        // 50 for the first share and 45 for the second.
        const Money first = Money::fromDouble(std::round(total / 2 / 10) * 10);
        m_shares[0].second = first;
        m_shares[1].second = m_total - first;
    }
}

Money PaymentSplit::totalPaid() const {
    Money paid;
    for (const auto& share : m_shares) paid += share.second;
    return paid;
}

Money PaymentSplit::remaining() const {
    return m_total - totalPaid();
}

bool PaymentSplit::isComplete() const {
    return totalPaid() == m_total;
}

bool PaymentSplit::canConfirm() const {
    if (m_shares.isEmpty()) return false;
    // A single method is confirmed without checking its share against the total.
    if (!m_multiple) return true;
    if (m_shares.size() < 2 || !isComplete()) return false;
    for (const auto& share : m_shares)
        if (!share.second.isPositive()) return false;
    return true;
}

void CashAmount::setText(const QString& text) {
    const std::optional<qint64> typed = money::typedCents(text);
    if (typed)
        paid = Money::fromCents(*typed);
    else
        paid.reset();
}

bool CashAmount::canConfirm() const {
    return paid && *paid >= due;
}

bool CashAmount::isExact() const {
    return paid && *paid == due;
}

Money CashAmount::change() const {
    // Change is 0 whenever nothing was typed or the cash is short; with 42,50 due and 50 paid it
    // is 7,50.
    if (!canConfirm()) return Money();
    return *paid - due;
}

Money CashAmount::missing() const {
    // When nothing has been typed nothing counts as missing, so no shortfall shows before the
    // seller types.
    if (!paid || canConfirm()) return Money();
    return due - *paid;
}
