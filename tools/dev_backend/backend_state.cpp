/*
 * Holds the in-memory state of the backend. Money is rounded to cents, sale totals are derived
 * from their payments, and ids are allocated as one above the highest in use. Lookups are scoped
 * to the caller's company, and stock moves through a log. Lookups return pointers to records held
 * in the maps, or nullptr when there is no match. A sale's stock follows a fixed order:
 * stockShortage() checks the whole sale, lowerStockForSale() then subtracts stock and logs an
 * "out" movement for each line, and restoreStockForSale() reverses it. Every movement reads its
 * time from the replaceable clock.
 */
#include "backend_state.h"

#include <algorithm>
#include <cmath>

namespace devbackend {

// Rounds half away from zero, as std::round does. For example, 0.125 becomes 12.5, then 13, then
// 0.13.
double roundCents(double value) {
    return std::round(value * 100.0) / 100.0;
}

// The payments are summed first and rounded once at the end.
double Sale::totalPaid() const {
    double sum = 0;
    for (const SalePayment& p : payments) sum += p.amount;
    return roundCents(sum);
}

// A cancelled sale owes nothing. Overpayment is clamped, so a final amount of 50 with 60 paid
// gives 0, not -10.
double Sale::remainingAmount() const {
    if (status == QLatin1String("cancelled")) return 0;
    return std::max(0.0, roundCents(finalAmount - totalPaid()));
}

// Uses wall-clock time until setClock() replaces it.
BackendState::BackendState() : m_clock([] { return QDateTime::currentDateTime(); }) {}

// Value ids are unique across all grids, so every grid is scanned. With no values at all, the
// result is 1.
qint64 BackendState::nextGridValueId() const {
    qint64 top = 0;
    for (const Grid& g : grids)
        for (const GridValue& v : g.values) top = std::max(top, v.id);
    return top + 1;
}

qint64 BackendState::nextSaleLineId() const {
    qint64 top = 0;
    for (const Sale& s : sales)
        for (const SaleLine& l : s.items) top = std::max(top, l.id);
    return top + 1;
}

qint64 BackendState::nextPaymentId() const {
    qint64 top = 0;
    for (const Sale& s : sales)
        for (const SalePayment& p : s.payments) top = std::max(top, p.id);
    return top + 1;
}

Company* BackendState::company(qint64 id) {
    auto it = companies.find(id);
    return it == companies.end() ? nullptr : &*it;
}

User* BackendState::user(qint64 id) {
    auto it = users.find(id);
    return it == users.end() ? nullptr : &*it;
}

namespace {

// A record of another company returns nullptr exactly like a missing id, so the caller cannot tell
// the two apart.
template <typename Map>
auto* ownedBy(Map& map, qint64 companyId, qint64 id) {
    auto it = map.find(id);
    return (it == map.end() || it->companyId != companyId) ? nullptr : &*it;
}

}  // namespace

Product* BackendState::product(qint64 companyId, qint64 id) {
    return ownedBy(products, companyId, id);
}
Category* BackendState::category(qint64 companyId, qint64 id) {
    return ownedBy(categories, companyId, id);
}
Grid* BackendState::grid(qint64 companyId, qint64 id) {
    return ownedBy(grids, companyId, id);
}
Sale* BackendState::sale(qint64 companyId, qint64 id) {
    return ownedBy(sales, companyId, id);
}
Customer* BackendState::customer(qint64 companyId, qint64 id) {
    return ownedBy(customers, companyId, id);
}

// With no id, or an id belonging to another company, the result is an empty name.
QString BackendState::categoryName(qint64 companyId, std::optional<qint64> id) const {
    if (!id) return {};
    auto it = categories.find(*id);
    return (it == categories.end() || it->companyId != companyId) ? QString() : it->name;
}

QString BackendState::userName(qint64 id) const {
    auto it = users.find(id);
    return it == users.end() ? QString() : it->name;
}

QString BackendState::customerName(std::optional<qint64> id) const {
    if (!id) return {};
    auto it = customers.find(*id);
    return it == customers.end() ? QString() : it->name;
}

// Adds up what is still owed on the customer's fiado sales. Cancelled and fully paid sales owe 0
// through remainingAmount(). For example, 30.00 and 12.50 owed give 42.50.
double BackendState::usedCredit(qint64 customerId) const {
    double used = 0;
    for (const Sale& s : sales)
        if (s.fiado && s.customerId == customerId) used += s.remainingAmount();
    return roundCents(used);
}

// Two lines of one product with quantities 3 and 4 against a stock of 5 would each fit alone, but
// their total of 7 does not. QMap iterates by product id, so the reported problem is the lowest
// product id at fault, not the first line. An empty result means every product is covered.
QString BackendState::stockShortage(const Sale& sale) const {
    // Lines of one product add up before they are held against its stock.
    QMap<qint64, qint64> wanted;
    for (const SaleLine& line : sale.items) wanted[line.productId] += line.quantity;
    for (auto it = wanted.begin(); it != wanted.end(); ++it) {
        auto p = products.find(it.key());
        if (p == products.end() || p->companyId != sale.companyId)
            return QStringLiteral("Produto #%1 não encontrado").arg(it.key());
        if (p->stockQuantity < it.value())
            return QStringLiteral("Estoque insuficiente para %1 (disponível: %2, pedido: %3)")
                .arg(p->name)
                .arg(p->stockQuantity)
                .arg(it.value());
    }
    return {};
}

// Writes one "out" movement per line, without merging lines of the same product. The previous
// quantity is captured before the subtraction because addMovement() reads the new quantity from
// the product.
void BackendState::lowerStockForSale(Sale& sale, qint64 userId) {
    for (const SaleLine& line : sale.items) {
        auto it = products.find(line.productId);
        if (it == products.end()) continue;  // stockShortage() has refused such a sale
        Product& p = *it;
        const qint64 previous = p.stockQuantity;
        p.stockQuantity -= line.quantity;
        p.updatedAt = now();
        addMovement(p, QStringLiteral("out"), line.quantity, previous,
                    QStringLiteral("Venda #%1").arg(sale.id), sale.id, QStringLiteral("sale"),
                    userId);
    }
    sale.stockLowered = true;
}

// Mirrors lowerStockForSale() with "in" movements and the reference type "sale_cancel", then
// clears the flag.
void BackendState::restoreStockForSale(Sale& sale, qint64 userId) {
    for (const SaleLine& line : sale.items) {
        auto it = products.find(line.productId);
        if (it == products.end()) continue;  // a product removed since keeps no stock to restore
        const qint64 previous = it->stockQuantity;
        it->stockQuantity += line.quantity;
        it->updatedAt = now();
        addMovement(*it, QStringLiteral("in"), line.quantity, previous,
                    QStringLiteral("Cancelamento da venda #%1").arg(sale.id), sale.id,
                    QStringLiteral("sale_cancel"), userId);
    }
    sale.stockLowered = false;
}

// newQuantity is taken from the product as it stands now, so callers must change the stock before
// calling this. The time defaults to the state's clock.
void BackendState::addMovement(const Product& product, const QString& type, qint64 quantity,
                               qint64 previous, const QString& reason,
                               std::optional<qint64> referenceId, const QString& referenceType,
                               qint64 userId, std::optional<QDateTime> at) {
    StockMovement m;
    m.id = nextId(movements);
    m.companyId = product.companyId;
    m.productId = product.id;
    m.type = type;
    m.quantity = quantity;
    m.previousQuantity = previous;
    m.newQuantity = product.stockQuantity;
    m.reason = reason;
    m.referenceId = referenceId;
    m.referenceType = referenceType;
    m.userId = userId;
    m.createdAt = at.value_or(now());
    movements.insert(m.id, m);
}

}  // namespace devbackend
