// Stock history and the stock checks: movements, low stock, expiring products.
#include <QJsonArray>
#include <algorithm>

#include "record_json.h"
#include "route_helpers.h"

namespace devbackend::stock_routes {

namespace {

// The four accepted movement types. Besides checking the filter, this list supplies the keys of
// the stats object, so every type appears there even when its count is zero.
const QStringList kMovementTypes{"in", "out", "adjustment", "transfer"};

// Keeps the caller's company movements that match the optional type and date filters, sorts them,
// builds per-type stats from the whole filtered set, and only then cuts out the page. Example: 120
// matches with offset 100 and limit 50 return 20 movements, with total still 120.
ApiReply movements(Backend& backend, ApiRequest& request) {
    const BackendState& s = backend.state;
    const qint64 companyId = request.signedIn().companyId;
    // The default of 50 and the range 1 to 500 are given to queryInteger; offset defaults to 0.
    const qint64 limit = queryInteger(request, QStringLiteral("limit"), 50, 1, 500);
    const qint64 offset = queryInteger(request, QStringLiteral("offset"), 0, 0, 1'000'000'000);
    const QString type = request.queryValue(QStringLiteral("movement_type")).trimmed();
    // An empty or blank value means no type filter. Any other value must be one of the four types
    // exactly, case included.
    if (!type.isEmpty() && !kMovementTypes.contains(type))
        throw HttpError{400, QStringLiteral("Parâmetro \"movement_type\" inválido")};
    // Either bound may be absent. Only the calendar date of createdAt is compared, so both ends
    // are inclusive: a movement made late on the end day still matches.
    const auto start = queryDate(request, QStringLiteral("start_date"));
    const auto end = queryDate(request, QStringLiteral("end_date"));

    QList<const StockMovement*> found;
    for (const StockMovement& m : s.movements) {
        if (m.companyId != companyId || (!type.isEmpty() && m.type != type)) continue;
        const QDate day = m.createdAt.date();
        if ((start && day < *start) || (end && day > *end)) continue;
        found.append(&m);
    }
    // Newest first. Equal timestamps fall back to the higher id first, so the order and the pages
    // it produces do not depend on storage order.
    std::sort(found.begin(), found.end(), [](const StockMovement* a, const StockMovement* b) {
        return a->createdAt != b->createdAt ? a->createdAt > b->createdAt : a->id > b->id;
    });
    // Stats cover every filtered match, not just the page. With a type filter, the other three
    // types report count 0 and quantity 0.
    QJsonObject stats;
    for (const QString& t : kMovementTypes) {
        qint64 count = 0, quantity = 0;
        for (const StockMovement* m : found)
            if (m->type == t) ++count, quantity += m->quantity;
        stats.insert(t, QJsonObject{{QStringLiteral("count"), count},
                                    {QStringLiteral("quantity"), quantity}});
    }
    QJsonArray page;
    // An offset past the last match yields an empty page, while total still reports the full
    // count.
    for (qint64 i = offset; i < found.size() && i < offset + limit; ++i)
        page.append(movementJson(*found[i], s));
    return ApiReply::ok(QJsonObject{{QStringLiteral("movements"), page},
                                    {QStringLiteral("total"), qint64(found.size())},
                                    {QStringLiteral("limit"), limit},
                                    {QStringLiteral("offset"), offset},
                                    {QStringLiteral("stats"), stats}});
}

// A product counts as low when its stock is at or below its minimum, so stock 5 with a minimum of
// 5 is listed. Inactive products and other companies' products are skipped. The reply is a bare
// array, lowest stock first, with id breaking ties.
ApiReply lowStock(Backend& backend, ApiRequest& request) {
    const BackendState& s = backend.state;
    const qint64 companyId = request.signedIn().companyId;
    QList<const Product*> found;
    for (const Product& p : s.products)
        if (p.companyId == companyId && p.active && p.stockQuantity <= p.minStock) found.append(&p);
    std::sort(found.begin(), found.end(), [](const Product* a, const Product* b) {
        return a->stockQuantity != b->stockQuantity ? a->stockQuantity < b->stockQuantity
                                                    : a->id < b->id;
    });
    QJsonArray out;
    for (const Product* p : found) out.append(productJson(*p, s));
    return ApiReply::ok(out);
}

ApiReply expiring(Backend& backend, ApiRequest& request) {
    const BackendState& s = backend.state;
    const qint64 companyId = request.signedIn().companyId;
    // The days window defaults to 30 and ranges from 0 to 3650. Expired products are included
    // unless include_expired says otherwise.
    const qint64 days = queryInteger(request, QStringLiteral("days"), 30, 0, 3650);
    const bool includeExpired = queryFlag(request, QStringLiteral("include_expired"), true);
    const QDate today = s.now().date();

    QList<const Product*> found;
    for (const Product& p : s.products) {
        if (p.companyId != companyId || !p.active || !p.expiryDate) continue;
        // left is negative once the expiry date has passed. Example: expiry three days ago gives
        // -3, which is kept only when includeExpired is set. With days = 0, only products expiring
        // today and, optionally, expired ones pass.
        const qint64 left = today.daysTo(*p.expiryDate);
        if (left > days || (left < 0 && !includeExpired)) continue;
        found.append(&p);
    }
    // Dereferencing expiryDate is sound here because the filter kept only products that have one.
    // Earliest expiry comes first, with id breaking ties.
    std::sort(found.begin(), found.end(), [](const Product* a, const Product* b) {
        return *a->expiryDate != *b->expiryDate ? *a->expiryDate < *b->expiryDate : a->id < b->id;
    });
    // Bands: already expired, within a week, within two weeks, later.
    qint64 expired = 0, critical = 0, warning = 0, normal = 0;
    QJsonArray products;
    for (const Product* p : found) {
        const qint64 left = today.daysTo(*p->expiryDate);
        (left < 0 ? expired : left <= 7 ? critical : left <= 15 ? warning : normal) += 1;
        QJsonObject o = productJson(*p, s);
        o.insert(QStringLiteral("days_until_expiry"), left);
        products.append(o);
    }
    return ApiReply::ok(QJsonObject{
        {QStringLiteral("products"), products},
        {QStringLiteral("summary"), QJsonObject{{QStringLiteral("total"), qint64(found.size())},
                                                {QStringLiteral("expired"), expired},
                                                {QStringLiteral("critical"), critical},
                                                {QStringLiteral("warning"), warning},
                                                {QStringLiteral("normal"), normal}}}});
}

}  // namespace

// The lambdas capture a raw pointer, so backend must outlive the route table. All three routes
// need sign-in, and each handler scopes its data to the signed-in company.
void registerRoutes(RouteTable& routes, Backend& backend) {
    Backend* b = &backend;
    routes.add("GET", QStringLiteral("stock_movements.php"), Access::SignedIn,
               [b](ApiRequest& r) { return movements(*b, r); });
    routes.add("GET", QStringLiteral("low_stock_products.php"), Access::SignedIn,
               [b](ApiRequest& r) { return lowStock(*b, r); });
    routes.add("GET", QStringLiteral("expiring_products.php"), Access::SignedIn,
               [b](ApiRequest& r) { return expiring(*b, r); });
}

}  // namespace devbackend::stock_routes
