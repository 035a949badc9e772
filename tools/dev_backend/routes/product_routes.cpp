// The product catalogue: list with paging and search, create, edit.
#include <QJsonArray>
#include <algorithm>
#include <vector>

#include "json_input.h"
#include "record_json.h"
#include "route_helpers.h"

namespace devbackend::product_routes {

namespace {

// Serves the signed-in company's products: a paged, searchable list, creation and editing, all
// through backend.state. create and edit first require the "produtos" permission, then parse the
// JSON body with BodyReader and share readFields, so both apply the same limits and defaults. When
// create stores a nonzero stock, or edit changes the stored quantity, the change is also written
// as a stock movement through addMovement. kMaxStock bounds the stock fields and the list offset,
// and kMaxPrice bounds both prices.
constexpr qint64 kMaxStock = 1'000'000'000;
constexpr double kMaxPrice = 1e9;

// Writes to the catalogue need the stock section, as the client offers it.
void requireStockSection(Backend& backend, const ApiRequest& request) {
    requirePermission(backend, request, QStringLiteral("produtos"));
}

// A missing key reads as an empty string, so an optional text left out of the body clears the
// field.
QString textOr(const BodyReader& r, const QString& key, int maxLength) {
    return r.optionalText(key, maxLength).value_or(QString());
}

// Overwrites every listed field of p except sku, which changes only when it is sent. On edit, any
// other optional field the body leaves out is reset to its empty or default value, so the client
// must send the whole form. A category id not found in this company throws 422, and supplier_id is
// taken as sent without a lookup.
void readFields(const BodyReader& r, BackendState& s, qint64 companyId, Product& p) {
    p.name = r.text(QStringLiteral("name"));
    if (const auto sku = r.optionalText(QStringLiteral("sku"), 64)) p.sku = *sku;
    p.description = textOr(r, QStringLiteral("description"), 2000);
    p.barcode = textOr(r, QStringLiteral("barcode"), 64);
    p.categoryId = r.optionalInteger(QStringLiteral("category_id"), 0, 1'000'000'000'000);
    if (p.categoryId == 0) p.categoryId.reset();  // the client writes 0 for "no category"
    if (p.categoryId && !s.category(companyId, *p.categoryId))
        throw HttpError{422, QStringLiteral("Categoria não encontrada")};
    // Prices are rounded to cents after the range check. purchase_price defaults to 0, and
    // sale_price is required.
    p.purchasePrice =
        roundCents(r.optionalNumber(QStringLiteral("purchase_price"), 0, kMaxPrice).value_or(0));
    p.salePrice = roundCents(r.number(QStringLiteral("sale_price"), 0, kMaxPrice));
    // Stock may go down to -kMaxStock. min_stock defaults to 0, and max_stock stays unset when
    // absent.
    p.stockQuantity =
        r.optionalInteger(QStringLiteral("stock_quantity"), -kMaxStock, kMaxStock).value_or(0);
    p.minStock = r.optionalInteger(QStringLiteral("min_stock"), 0, kMaxStock).value_or(0);
    p.maxStock = r.optionalInteger(QStringLiteral("max_stock"), 0, kMaxStock);
    p.photoPath = textOr(r, QStringLiteral("photo_path"), 500);
    p.supplierId = r.optionalInteger(QStringLiteral("supplier_id"), 0, 1'000'000'000'000);
    p.active = r.flag(QStringLiteral("is_active"), true);
    p.kit = r.flag(QStringLiteral("is_kit"), false);
    p.hasGrid = r.flag(QStringLiteral("has_grid"), false);
    p.weight = r.optionalNumber(QStringLiteral("weight"), 0, 1e6);
    p.dimensions = textOr(r, QStringLiteral("dimensions"), 255);
    p.notes = textOr(r, QStringLiteral("notes"), 2000);
    p.enderecoEstoque = textOr(r, QStringLiteral("endereco_estoque"), 255);
    p.expiryDate = r.optionalDate(QStringLiteral("expiry_date"));
    p.batchNumber = textOr(r, QStringLiteral("batch_number"), 64);
}

// Case-insensitive substring match over name, SKU, barcode and description. The caller skips it
// when the search is empty.
bool matches(const Product& p, const QString& search) {
    return p.name.contains(search, Qt::CaseInsensitive) ||
           p.sku.contains(search, Qt::CaseInsensitive) ||
           p.barcode.contains(search, Qt::CaseInsensitive) ||
           p.description.contains(search, Qt::CaseInsensitive);
}

ApiReply list(Backend& backend, ApiRequest& request) {
    const BackendState& s = backend.state;
    const qint64 companyId = request.signedIn().companyId;
    // The client's spreadsheet export asks for up to 10,000 products at once.
    const qint64 limit = queryInteger(request, QStringLiteral("limit"), 50, 1, 10000);
    const qint64 offset = queryInteger(request, QStringLiteral("offset"), 0, 0, kMaxStock);
    const QString search = request.queryValue(QStringLiteral("search")).trimmed();

    struct Row {
        QString key;
        const Product* product;
    };
    // Rows point into s.products; the pointers stay valid because nothing changes the container
    // while the list runs.
    std::vector<Row> found;
    for (const Product& p : s.products)
        if (p.companyId == companyId && (search.isEmpty() || matches(p, search)))
            found.push_back({sortKey(p.name), &p});
    // Rows are ordered by the name's sortKey, with the product id breaking ties, so pages stay
    // stable from one request to the next.
    const auto before = [](const Row& a, const Row& b) {
        return a.key != b.key ? a.key < b.key : a.product->id < b.product->id;
    };
    // Only the asked page is put in order: paging through a generated
    // catalogue of 100,000 would otherwise sort all of it for every page.
    const qint64 total = qint64(found.size());
    // nth_element puts the row that belongs at position offset in that slot, with every row before
    // it ordering no later; partial_sort then orders just the page. With 120 matches, offset 100
    // and limit 50, last is found.begin()+120 and rows 100 to 119 are ordered. An offset at or
    // past the total skips sorting and returns an empty page.
    if (offset < total) {
        const auto first = found.begin() + offset;
        const auto last = found.begin() + std::min(total, offset + limit);
        std::nth_element(found.begin(), first, found.end(), before);
        std::partial_sort(first, last, found.end(), before);
    }
    QJsonArray page;
    for (qint64 i = offset; i < total && i < offset + limit; ++i)
        page.append(productJson(*found[size_t(i)].product, s));
    // has_more is true while rows remain after this page: total 120, offset 50 and limit 50 give
    // 100 < 120.
    return ApiReply::envelope(
        true, page, QString(),
        QJsonObject{{QStringLiteral("pagination"),
                     QJsonObject{{QStringLiteral("total"), total},
                                 {QStringLiteral("limit"), limit},
                                 {QStringLiteral("offset"), offset},
                                 {QStringLiteral("has_more"), offset + limit < total}}}});
}

// Fields are read and validated before the plan limit is counted, so a bad body gets its 422 even
// when the company is at its limit.
ApiReply create(Backend& backend, ApiRequest& request) {
    requireStockSection(backend, request);
    BackendState& s = backend.state;
    const qint64 companyId = request.signedIn().companyId;
    const BodyReader r(request.jsonBody());
    Product p;
    p.companyId = companyId;
    readFields(r, s, companyId, p);
    const qint64 count = std::count_if(s.products.begin(), s.products.end(),
                                       [&](const Product& x) { return x.companyId == companyId; });
    // The count includes every product of the company, active or not.
    if (count >= s.companies[companyId].maxProducts)
        return ApiReply::refused(QStringLiteral("Limite de produtos do plano atingido"));
    // The SKU fallback pads the id to at least five digits: id 42 gives "PRD00042", and id 123456
    // gives "PRD123456".
    p.id = BackendState::nextId(s.products);
    if (p.sku.isEmpty()) p.sku = QStringLiteral("PRD%1").arg(p.id, 5, 10, QLatin1Char('0'));
    p.createdAt = p.updatedAt = s.now();
    s.products.insert(p.id, p);
    // A nonzero opening stock is logged as an "in" movement of its absolute value, with 0 where
    // edit passes the stock before the change.
    if (p.stockQuantity != 0)
        s.addMovement(p, QStringLiteral("in"), std::abs(p.stockQuantity), 0,
                      QStringLiteral("Cadastro do produto"), p.id, QStringLiteral("product"),
                      request.signedIn().userId);
    return ApiReply::ok(productJson(p, s), QStringLiteral("Produto criado com sucesso"));
}

// readFields works on a copy, so a validation error leaves the stored product untouched; the copy
// is written back only after every field passes.
ApiReply edit(Backend& backend, ApiRequest& request) {
    requireStockSection(backend, request);
    BackendState& s = backend.state;
    const qint64 companyId = request.signedIn().companyId;
    const BodyReader r(request.jsonBody());
    const qint64 id = r.integer(QStringLiteral("id"), 1, 1'000'000'000'000);
    Product* stored = s.product(companyId, id);
    if (!stored) throw HttpError{404, QStringLiteral("Produto não encontrado")};
    Product p = *stored;
    readFields(r, s, companyId, p);
    p.updatedAt = s.now();
    // The old quantity is taken before *stored is overwritten. Going from 10 to 4 records an
    // adjustment of 6, with 10 as the previous stock.
    const qint64 previous = stored->stockQuantity;
    *stored = p;
    // A stock typed into the form is an adjustment of the history.
    if (p.stockQuantity != previous)
        s.addMovement(p, QStringLiteral("adjustment"), std::abs(p.stockQuantity - previous),
                      previous, QStringLiteral("Ajuste manual"), p.id, QStringLiteral("product"),
                      request.signedIn().userId);
    return ApiReply::ok(productJson(p, s), QStringLiteral("Produto atualizado com sucesso"));
}

}  // namespace

// The handlers hold a pointer to backend, which must outlive routes. Each route needs a signed-in
// session, and the write handlers add the permission check themselves.
void registerRoutes(RouteTable& routes, Backend& backend) {
    Backend* b = &backend;
    routes.add("GET", QStringLiteral("products.php"), Access::SignedIn,
               [b](ApiRequest& r) { return list(*b, r); });
    routes.add("POST", QStringLiteral("create_product.php"), Access::SignedIn,
               [b](ApiRequest& r) { return create(*b, r); });
    routes.add("POST", QStringLiteral("edit_product.php"), Access::SignedIn,
               [b](ApiRequest& r) { return edit(*b, r); });
}

}  // namespace devbackend::product_routes
