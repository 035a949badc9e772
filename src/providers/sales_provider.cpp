#include "providers/sales_provider.h"

#include <QDebug>
#include <QPointer>

namespace {

// The line of `item`'s product merged with `item`, or `item` appended.
void mergeInto(QList<SaleItem>& lines, const SaleItem& item) {
    for (SaleItem& line : lines) {
        if (line.productId != item.productId) continue;
        line = SaleItem{.productId = item.productId,
                        .productName = item.productName,
                        .unitPrice = item.unitPrice,
                        .quantity = line.quantity + item.quantity,
                        .photoPath = line.photoPath ? line.photoPath : item.photoPath,
                        .barcode = item.barcode,
                        .sku = line.sku ? line.sku : item.sku};
        return;
    }
    lines.append(item);
}

double totalOf(const QList<SaleItem>& lines) {
    double total = 0;
    for (const SaleItem& line : lines) total += line.unitPrice * line.quantity;
    return total;
}

}  // namespace

SalesProvider::SalesProvider(QObject* parent) : ChangeNotifier(parent) {}

void SalesProvider::addItem(const SaleItem& item) {
    QList<SaleItem> after = m_items;
    mergeInto(after, item);
    QPointer<SalesProvider> self(this);
    auto apply = [self, item] {
        if (self) self->_forceAddItem(item);
    };
    if (_passesCreditCheck(after, apply)) _forceAddItem(item);
}

bool SalesProvider::_passesCreditCheck(const QList<SaleItem>& lines,
                                       const std::function<void()>& apply) {
    if (!m_isFiadoMode || !m_customerCredit) return true;
    const double finalAmount = totalOf(lines) - m_discount + m_additionalAmount;
    const double available = m_customerCredit->value(QStringLiteral("available")).toDouble();
    if (finalAmount <= available) return true;
    if (creditLimitCallback) {
        creditLimitCallback(finalAmount, available, apply, [] {});
    } else {
        qDebug().noquote() << QStringLiteral("⚠️ Limite de crédito excedido: %1 > %2")
                                  .arg(finalAmount, 0, 'f', 2)
                                  .arg(available, 0, 'f', 2);
    }
    return false;
}

void SalesProvider::_forceAddItem(const SaleItem& item) {
    mergeInto(m_items, item);
    _recalculateTotal();
    notifyListeners();
}

void SalesProvider::_recalculateTotal() { m_total = totalOf(m_items); }

void SalesProvider::setFiadoMode(QVariantMap customer, QVariantMap credit) {
    m_isFiadoMode = true;
    m_fiadoCustomer = std::move(customer);
    m_customerCredit = std::move(credit);
    notifyListeners();
}

void SalesProvider::clearFiadoMode() {
    m_isFiadoMode = false;
    m_fiadoCustomer.reset();
    m_customerCredit.reset();
    notifyListeners();
}
