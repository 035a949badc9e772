#pragma once

#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "models/sale_item.h"
#include "providers/change_notifier.h"
#include "utils/money.h"

class OrderedJson;

// The app-wide observable cart of the point of sale: one line per product,
// the gross total, discount and surcharge, the id of the sale the backend
// created for this cart, and the store-credit ("fiado") mode with the
// customer's available credit. Every writer of the cart goes through it. It
// makes no backend call and raises nothing: refused changes leave every field
// as it was, are logged and do not notify.
class SalesProvider : public ChangeNotifier {
    Q_OBJECT
public:
    // Asked when a change would take the final amount above the available
    // credit: the new final amount, the available credit, and the actions
    // that apply the change or drop it.
    using CreditLimitCallback =
        std::function<void(Money finalAmount, Money available, std::function<void()> onContinue,
                           std::function<void()> onCancel)>;

    explicit SalesProvider(QObject* parent = nullptr);

    // A copy of the lines, in the order each product was first added.
    QList<SaleItem> saleItems() const { return m_items; }
    // Kept as Money: 5.36 + 2 × 6.94 is 19.24 here, not 19.240000000000002,
    // so amounts equal to the cent compare equal. Each line counts for the
    // cent its total shows as.
    Money totalMoney() const { return m_total; }
    Money discountMoney() const { return m_discount; }
    Money additionalMoney() const { return m_additionalAmount; }
    // Not clamped: after lines are removed under a discount it can be 0 or less.
    Money finalMoney() const { return m_total - m_discount + m_additionalAmount; }
    // The same amounts as JSON numbers, for the screens that show them.
    double total() const { return m_total.toDouble(); }
    double discount() const { return m_discount.toDouble(); }
    double additionalAmount() const { return m_additionalAmount.toDouble(); }
    double finalAmount() const { return finalMoney().toDouble(); }
    qint64 finalAmountCents() const { return finalMoney().cents(); }
    const std::optional<qint64>& currentSaleId() const { return m_currentSaleId; }
    bool isFinalizingSale() const { return m_isFinalizingSale; }
    bool isFiadoMode() const { return m_isFiadoMode; }
    const std::optional<QVariantMap>& fiadoCustomer() const { return m_fiadoCustomer; }
    const std::optional<QVariantMap>& customerCredit() const { return m_customerCredit; }

    // Lines present, no finish running and something to pay.
    bool canFinalizeSale() const;

    // The body of create_sale.php for this cart, built fresh on each call:
    // the gross total, discount, surcharge and final amount, the lines, and
    // one placeholder cash payment (the real payments go with the finish).
    OrderedJson getSaleData(qint64 userId) const;

    // Adds the line, or adds its quantity to the line of the same product.
    // In credit mode a change above the available credit is refused, or left
    // to the credit-limit callback when one is set.
    void addItem(const SaleItem& item);
    // Sets the quantity of the product's line; 0 or less removes the line.
    // Refused when `availableStock` is given and the quantity is above it;
    // then the credit check as for addItem. No line of the product: nothing.
    void updateItemQuantity(qint64 productId, double quantity,
                            std::optional<int> availableStock = std::nullopt);
    void removeItem(qint64 productId);
    // Clamped into 0 … the gross total of the moment.
    void setDiscount(Money amount);
    // As typed or computed: NaN reads as no discount.
    void setDiscount(double amount) { setDiscount(Money::fromDouble(amount)); }
    // Clamped to 0 or more.
    void setAdditionalAmount(Money amount);
    void setAdditionalAmount(double amount) { setAdditionalAmount(Money::fromDouble(amount)); }

    void setFiadoMode(QVariantMap customer, QVariantMap credit);
    void clearFiadoMode();
    // Empties the cart and leaves credit mode; the credit-limit callback stays.
    void clearCart();

    void setCurrentSaleId(qint64 saleId);
    // The kept sale can no longer be finished (cancelled or gone on the
    // backend): the cart stays and is sold as a new sale.
    void forgetCurrentSaleId();
    void setFinalizingSale(bool finalizing);
    // A credit sale was sent and its outcome is still unknown: the next
    // press of the finish button reads the customer's account instead of
    // sending the sale again.
    bool isCreditSaleUnconfirmed() const { return m_creditSaleUnconfirmed; }
    // The seller let this cart exceed the customer's available credit
    // ("Continuar Venda" on the credit-limit question): the credit sale may
    // go above the credit as far as the seller allowed. Any later addition or
    // quantity change asks again (and is allowed again only by "continue");
    // a surcharge above the allowed amount, another customer or a new cart
    // end it. Removing a line or a discount keeps it.
    bool isCreditExcessAuthorised() const;
    // The seller answered "continue" for the cart as it stands, when credit
    // mode began with a cart already above the customer's credit.
    void authoriseCreditExcess();
    void setCreditSaleUnconfirmed(bool unconfirmed);

    // Asked before a change in credit mode would exceed the available credit;
    // the last one assigned is asked. Prefer setCreditLimitCallback from a
    // screen, so that the cart stops asking it once the screen is gone.
    CreditLimitCallback creditLimitCallback;
    // Registers `callback` on behalf of `owner`: once `owner` is destroyed the
    // cart behaves as if no callback were set.
    void setCreditLimitCallback(QObject* owner, CreditLimitCallback callback);
    // Forgets the callback when `owner` is the one that registered it (a newer
    // screen's registration stays).
    void releaseCreditLimitCallback(QObject* owner);
    bool hasCreditLimitCallback() const;

private:
    void _forceAddItem(const SaleItem& item);
    void _forceUpdateQuantity(qint64 productId, double quantity);
    void _recalculateTotal();
    // A change of what the kept backend sale was created from: that sale no
    // longer describes the cart.
    void _cartContentChanged();
    // Whether `lines` may stand, asking the callback (which may run `apply`) when not.
    bool _passesCreditCheck(const QList<SaleItem>& lines, const std::function<void()>& apply);
    // The seller answered "continue" for the cart as it now stands.
    void _authoriseExcess();

    QList<SaleItem> m_items;
    Money m_total;
    Money m_discount;
    Money m_additionalAmount;
    std::optional<qint64> m_currentSaleId;
    bool m_isFinalizingSale = false;
    bool m_creditSaleUnconfirmed = false;
    bool m_isFiadoMode = false;
    std::optional<QVariantMap> m_fiadoCustomer;
    std::optional<QVariantMap> m_customerCredit;
    // The final amount up to which the seller let this cart exceed the
    // credit; none once a line changed without the seller's word.
    std::optional<Money> m_authorisedExcess;
    // Set when the callback was registered for an owner; null once it is gone.
    QPointer<QObject> m_callbackOwner;
    bool m_callbackHasOwner = false;
};
