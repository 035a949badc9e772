#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

#include "models/payment_method.h"
#include "utils/money.h"

// How a sale's amount is spread over the payment methods the seller chose, in
// the order chosen: one method pays everything; two or more form a split
// payment whose shares are spread automatically and can be typed over.
//
// Every share is whole cents, the last share taking what is left, so the
// shares always add up to the sale exactly and each share can be paid
// exactly (a share of 37.333... could never be met in cash).
class PaymentSplit {
public:
    explicit PaymentSplit(Money totalAmount) : m_total(totalAmount) {}

    Money totalAmount() const { return m_total; }
    // The chosen methods with their shares, in the order they were chosen.
    const QList<QPair<PaymentMethod, Money>>& shares() const { return m_shares; }
    QList<PaymentMethod> chosen() const;
    bool isChosen(PaymentMethod method) const;
    Money amountOf(PaymentMethod method) const;
    bool isMultiple() const { return m_multiple; }

    // "Pagar com múltiplas formas": split mode before anything is chosen. It
    // lasts while the first method is chosen, until a second one is (or the
    // seller leaves it, or un-chooses everything).
    void startMultiple() { m_multiple = m_multipleAsked = true; }
    // Back to one method from a split asked for but not yet made: the method
    // chosen, if any, pays everything.
    void leaveMultiple();
    // Split mode asked for with fewer than two methods chosen.
    bool awaitsSecondMethod() const { return m_multiple && m_shares.size() < 2; }
    // The chosen methods whose share is R$ 0,00 (a split cannot be confirmed with one).
    QList<PaymentMethod> emptyShares() const;
    // Chooses the method, or un-chooses it when chosen, and spreads the total again.
    void toggle(PaymentMethod method);
    // Spreads the total over the chosen methods in multiples of five when
    // that stays within 5 of the total, else in equal shares.
    void distributeEqually();
    // The seller typed `text` into `method`'s field: that share becomes the
    // text read as a number (0 when empty or unreadable) and, in split mode,
    // the rest is spread over the other methods.
    void updateAmount(PaymentMethod method, const QString& text);
    // "equal", "half_half" or "round_values".
    void quickDistribute(const QString& mode);

    // What the shares add up to.
    Money totalPaid() const;
    // Below 0 when the shares pass the total.
    Money remaining() const;
    bool isComplete() const;
    bool canConfirm() const;

    // x / 5 rounded to the nearest whole number (halves away from zero), times 5.
    static double roundToNearestFive(double x);
    // To the nearest cent, halves away from zero.
    static double roundToCents(double x);

private:
    void spread(Money amount, const QList<PaymentMethod>& methods);
    void set(PaymentMethod method, Money amount);

    Money m_total;
    QList<QPair<PaymentMethod, Money>> m_shares;
    bool m_multiple = false;
    bool m_multipleAsked = false;  // by the button, until a second method is chosen
};

// The cash-received dialog's arithmetic: the cash due, what the customer
// handed over, and the change.
struct CashAmount {
    Money due;
    std::optional<Money> paid;

    // The field's text, read as money is typed: empty, or text that holds
    // no amount, gives none.
    void setText(const QString& text);
    // Received minus due when at least the amount due, else 0.
    Money change() const;
    // What is still missing (0 when enough was handed over).
    Money missing() const;
    bool canConfirm() const;
    bool isExact() const;
};

// What the cash-received dialog hands back: the cash received and the change.
struct CashReceived {
    Money paid;
    Money change;
};
