#include "providers/sales_provider.h"

#include <QDebug>
#include <algorithm>

#include "models/payment_method.h"
#include "models/sellable_price.h"
#include "utils/money.h"
#include "utils/ordered_json.h"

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

// Replaces the quantity of `productId`'s line; false when there is no such line.
bool setQuantityIn(QList<SaleItem>& lines, qint64 productId, double quantity) {
    for (SaleItem& line : lines) {
        if (line.productId != productId) continue;
        SaleItem changed = line;
        changed.quantity = quantity;
        line = std::move(changed);
        return true;
    }
    return false;
}

Money totalOf(const QList<SaleItem>& lines) {
    Money total;
    for (const SaleItem& line : lines) total += line.total();
    return total;
}

}  // namespace

SalesProvider::SalesProvider(QObject* parent) : ChangeNotifier(parent) {}

bool SalesProvider::canFinalizeSale() const {
    return !m_items.isEmpty() && !m_isFinalizingSale && finalMoney().isPositive();
}

OrderedJson SalesProvider::getSaleData(qint64 userId) const {
    // One amount throughout: the payment shares add up to this final amount.
    const double final = finalMoney().toDouble();
    OrderedJson items = OrderedJson::array();
    for (const SaleItem& line : m_items) {
        OrderedJson item = OrderedJson::object();
        item.insert(QStringLiteral("product_id"), line.productId);
        item.insert(QStringLiteral("quantity"), line.quantity);
        item.insert(QStringLiteral("unit_price"), line.unitPrice);
        // The line's own figure, as computed; the amounts below are the cart's, in cents.
        item.insert(QStringLiteral("total_price"), line.unitPrice * line.quantity);
        items.append(std::move(item));
    }
    OrderedJson payment = OrderedJson::object();
    // The draft's placeholder has always carried the cash label, not its
    // code; the real payments replace it when the sale is finished.
    payment.insert(QStringLiteral("payment_method"), payment_method::label(PaymentMethod::Cash));
    payment.insert(QStringLiteral("amount"), final);
    payment.insert(QStringLiteral("installments"), 1);
    payment.insert(QStringLiteral("notes"), QStringLiteral("Pagamento pendente - Rascunho"));
    OrderedJson payments = OrderedJson::array();
    payments.append(std::move(payment));

    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("user_id"), userId);
    body.insert(QStringLiteral("customer_id"), nullptr);
    body.insert(QStringLiteral("total_amount"), m_total.toDouble());
    body.insert(QStringLiteral("discount_amount"), m_discount.toDouble());
    body.insert(QStringLiteral("additional_amount"), m_additionalAmount.toDouble());
    body.insert(QStringLiteral("final_amount"), final);
    body.insert(QStringLiteral("status"), QStringLiteral("pending"));
    body.insert(QStringLiteral("notes"), QStringLiteral("Rascunho de venda"));
    body.insert(QStringLiteral("items"), std::move(items));
    body.insert(QStringLiteral("payments"), std::move(payments));
    return body;
}

void SalesProvider::addItem(const SaleItem& item) {
    // A price that is not money would count as R$ 0,00 (or be subtracted)
    // and go out as "unit_price": null: such a line never enters the cart,
    // whatever the caller checked. A product whose price is no number at all
    // hands it over as no number (saleItemOf), never as a free line.
    if (!isSellablePrice(item.unitPrice)) {
        qDebug().noquote() << QStringLiteral(
                                  "⚠️ Preço inválido recusado no carrinho: produto %1")
                                  .arg(item.productId);
        return;
    }
    QList<SaleItem> after = m_items;
    mergeInto(after, item);
    QPointer<SalesProvider> self(this);
    auto apply = [self, item] {
        if (!self) return;
        self->_forceAddItem(item);
        self->_authoriseExcess();
    };
    if (_passesCreditCheck(after, apply)) _forceAddItem(item);
}

void SalesProvider::updateItemQuantity(qint64 productId, double quantity,
                                       std::optional<int> availableStock) {
    const bool present =
        std::any_of(m_items.cbegin(), m_items.cend(),
                    [productId](const SaleItem& l) { return l.productId == productId; });
    if (!present) return;
    if (quantity <= 0) {
        removeItem(productId);
        return;
    }
    if (availableStock && quantity > *availableStock) {
        qDebug().noquote() << QStringLiteral(
                                  "⚠️ Estoque insuficiente: solicitado %1, disponível %2")
                                  .arg(quantity)
                                  .arg(*availableStock);
        return;
    }
    QList<SaleItem> after = m_items;
    setQuantityIn(after, productId, quantity);
    QPointer<SalesProvider> self(this);
    auto apply = [self, productId, quantity] {
        if (!self) return;
        self->_forceUpdateQuantity(productId, quantity);
        self->_authoriseExcess();
    };
    if (_passesCreditCheck(after, apply)) _forceUpdateQuantity(productId, quantity);
}

void SalesProvider::removeItem(qint64 productId) {
    const qsizetype removed =
        m_items.removeIf([productId](const SaleItem& line) { return line.productId == productId; });
    if (removed > 0) _cartContentChanged();
    _recalculateTotal();
    notifyListeners();
}

void SalesProvider::setDiscount(Money amount) {
    const Money value = std::clamp(amount, Money(), std::max(Money(), m_total));
    if (value != m_discount) _cartContentChanged();
    m_discount = value;
    notifyListeners();
}

void SalesProvider::setAdditionalAmount(Money amount) {
    const Money value = std::max(Money(), amount);
    if (value != m_additionalAmount) _cartContentChanged();
    m_additionalAmount = value;
    notifyListeners();
}

void SalesProvider::setFiadoMode(QVariantMap customer, QVariantMap credit) {
    m_isFiadoMode = true;
    m_fiadoCustomer = std::move(customer);
    m_customerCredit = std::move(credit);
    m_authorisedExcess.reset();  // what was allowed for another customer
    notifyListeners();
}

void SalesProvider::clearFiadoMode() {
    m_isFiadoMode = false;
    m_fiadoCustomer.reset();
    m_customerCredit.reset();
    m_authorisedExcess.reset();
    notifyListeners();
}

void SalesProvider::clearCart() {
    m_items.clear();
    m_total = Money();
    m_discount = Money();
    m_additionalAmount = Money();
    m_currentSaleId.reset();
    m_isFinalizingSale = false;
    m_creditSaleUnconfirmed = false;
    m_isFiadoMode = false;
    m_fiadoCustomer.reset();
    m_customerCredit.reset();
    m_authorisedExcess.reset();
    notifyListeners();
}

void SalesProvider::setCurrentSaleId(qint64 saleId) {
    m_currentSaleId = saleId;
    notifyListeners();
}

void SalesProvider::forgetCurrentSaleId() {
    if (!m_currentSaleId) return;
    m_currentSaleId.reset();
    notifyListeners();
}

void SalesProvider::setCreditSaleUnconfirmed(bool unconfirmed) {
    if (m_creditSaleUnconfirmed == unconfirmed) return;
    m_creditSaleUnconfirmed = unconfirmed;
    notifyListeners();
}

void SalesProvider::setFinalizingSale(bool finalizing) {
    m_isFinalizingSale = finalizing;
    notifyListeners();
}

void SalesProvider::setCreditLimitCallback(QObject* owner, CreditLimitCallback callback) {
    creditLimitCallback = std::move(callback);
    m_callbackOwner = owner;
    m_callbackHasOwner = owner != nullptr;
}

void SalesProvider::releaseCreditLimitCallback(QObject* owner) {
    if (!m_callbackHasOwner || m_callbackOwner != owner) return;
    creditLimitCallback = nullptr;
    m_callbackOwner = nullptr;
    m_callbackHasOwner = false;
}

bool SalesProvider::hasCreditLimitCallback() const {
    return creditLimitCallback && !(m_callbackHasOwner && !m_callbackOwner);
}

bool SalesProvider::_passesCreditCheck(const QList<SaleItem>& lines,
                                       const std::function<void()>& apply) {
    if (!m_isFiadoMode || !m_customerCredit) return true;
    const Money final = totalOf(lines) - m_discount + m_additionalAmount;
    const Money available =
        Money::fromDouble(m_customerCredit->value(QStringLiteral("available")).toDouble());
    // Equal to the cent passes.
    if (final <= available) return true;
    if (hasCreditLimitCallback()) {
        // A copy: the callback may replace itself while it runs.
        const CreditLimitCallback ask = creditLimitCallback;
        ask(final, available, apply, [] {});
    } else {
        qDebug().noquote() << QStringLiteral("⚠️ Limite de crédito excedido: %1 > %2")
                                  .arg(final.formatDecimal(), available.formatDecimal());
    }
    return false;
}

bool SalesProvider::isCreditExcessAuthorised() const {
    // A cart made cheaper since (a line removed, a discount) stays within
    // what the seller allowed; one made dearer by a surcharge does not.
    return m_isFiadoMode && m_authorisedExcess && finalMoney() <= *m_authorisedExcess;
}

void SalesProvider::authoriseCreditExcess() {
    _authoriseExcess();
    notifyListeners();
}

void SalesProvider::_authoriseExcess() {
    if (m_isFiadoMode) m_authorisedExcess = finalMoney();
}

void SalesProvider::_forceAddItem(const SaleItem& item) {
    mergeInto(m_items, item);
    _cartContentChanged();
    m_authorisedExcess.reset();
    _recalculateTotal();
    notifyListeners();
}

void SalesProvider::_forceUpdateQuantity(qint64 productId, double quantity) {
    // The line is looked up again: the cart may have changed since the check.
    if (setQuantityIn(m_items, productId, quantity)) {
        _cartContentChanged();
        m_authorisedExcess.reset();
    }
    _recalculateTotal();
    notifyListeners();
}

void SalesProvider::_recalculateTotal() {
    m_total = totalOf(m_items);
}

void SalesProvider::_cartContentChanged() {
    if (!m_currentSaleId) return;
    // The draft stays in the till's journal: the next finish settles it
    // (finished, cancelled or gone) before a sale is created for this cart.
    qDebug().noquote()
        << QStringLiteral("🔄 Carrinho alterado: venda #%1 criada antes será conferida e refeita")
               .arg(*m_currentSaleId);
    m_currentSaleId.reset();
}
