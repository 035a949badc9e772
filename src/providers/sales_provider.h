#pragma once

#include <QList>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "models/sale_item.h"
#include "providers/change_notifier.h"

// The app-wide observable cart of the point of sale: one line per product,
// the gross total, and the store-credit ("fiado") mode with the customer's
// available credit. Every writer of the cart goes through it. It makes no
// backend call.
class SalesProvider : public ChangeNotifier {
    Q_OBJECT
public:
    // Asked when a change would take the final amount above the available
    // credit: the new final amount, the available credit, and the actions
    // that apply the change or drop it.
    using CreditLimitCallback = std::function<void(double finalAmount, double available,
                                                   std::function<void()> onContinue,
                                                   std::function<void()> onCancel)>;

    explicit SalesProvider(QObject* parent = nullptr);

    // A copy of the lines, in the order each product was first added.
    QList<SaleItem> saleItems() const { return m_items; }
    double total() const { return m_total; }
    double discount() const { return m_discount; }
    double additionalAmount() const { return m_additionalAmount; }
    double finalAmount() const { return m_total - m_discount + m_additionalAmount; }
    bool isFiadoMode() const { return m_isFiadoMode; }
    const std::optional<QVariantMap>& fiadoCustomer() const { return m_fiadoCustomer; }
    const std::optional<QVariantMap>& customerCredit() const { return m_customerCredit; }

    // Adds the line, or adds its quantity to the line of the same product.
    // In credit mode a change above the available credit is refused, or left
    // to the credit-limit callback when one is set.
    void addItem(const SaleItem& item);

    void setFiadoMode(QVariantMap customer, QVariantMap credit);
    void clearFiadoMode();

    CreditLimitCallback creditLimitCallback;

private:
    void _forceAddItem(const SaleItem& item);
    void _recalculateTotal();
    // Whether `lines` may stand, asking the callback (which may run `apply`) when not.
    bool _passesCreditCheck(const QList<SaleItem>& lines, const std::function<void()>& apply);

    QList<SaleItem> m_items;
    double m_total = 0;
    double m_discount = 0;
    double m_additionalAmount = 0;
    bool m_isFiadoMode = false;
    std::optional<QVariantMap> m_fiadoCustomer;
    std::optional<QVariantMap> m_customerCredit;
};
