/*
 * Builds a complete set of backend records from a JSON seed document and swaps them into a
 * BackendState only when every record passes. loadSeed parses the text, then runs one reader per
 * top-level section in a fixed order against a scratch state, so later sections can check
 * references to records read earlier: users, categories, grids, customers and products need a
 * known company, products a known category, and sales a known seller, customer and products. Rule
 * violations surface as SeedError or HttpError, which loadSeed catches and reports with the
 * section name. After sales, writeMovementHistory invents the stock movements that explain each
 * product's stock, and only then are the collections moved into the live state.
 */
#include "seed_loader.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>
#include <cstdlib>

#include "backend_state.h"
#include "json_input.h"
#include "roles.h"
#include "route_table.h"

namespace devbackend {

namespace {

// Upper bound for every id and reference read from the seed, so ids lie in 1..kMaxId.
constexpr qint64 kMaxId = 1'000'000'000;
constexpr int kHistoryDays = 30;  // seed records are dated this far back

// Thrown for rules the readers here check themselves; loadSeed catches it and prefixes the name of
// the section being read.
struct SeedError {
    QString message;
};

// Produces messages of the form record kind, id, then reason, e.g. a user with id 7 and a short
// password gives "usuário 7: senha curta demais".
[[noreturn]] void seedFail(const QString& what, qint64 id, const QString& why) {
    throw SeedError{QStringLiteral("%1 %2: %3").arg(what).arg(id).arg(why)};
}

// A missing or null section counts as an empty list, so a seed may omit any section; any other
// non-list value aborts the load.
QJsonArray section(const QJsonObject& root, const QString& key) {
    const QJsonValue v = root.value(key);
    if (v.isUndefined() || v.isNull()) return {};
    if (!v.isArray()) throw SeedError{QStringLiteral("\"%1\" deve ser uma lista").arg(key)};
    return v.toArray();
}

// Rejects a second record with the same id in one map; the mapped type must expose an id field,
// which is also used as the key.
template <typename Map>
void insertUnique(Map& map, const typename Map::mapped_type& record, const QString& what) {
    if (map.contains(record.id)) seedFail(what, record.id, QStringLiteral("id repetido"));
    map.insert(record.id, record);
}

// Shared form for optional free text: capped at 2000 characters and read as an empty string when
// absent.
QString optionalText(const BodyReader& r, const QString& key) {
    return r.optionalText(key, 2000).value_or(QString());
}

// Every company gets origin as both creation and update time; plan_type, max_users and
// max_products fall back to basic, 5 and 1000 when absent.
void readCompanies(BackendState& s, const QJsonArray& list, const QDateTime& origin) {
    for (const QJsonValue& v : list) {
        const BodyReader r = readerFor(v, QStringLiteral("companies"));
        Company c;
        c.id = r.integer(QStringLiteral("id"), 1, kMaxId);
        c.name = r.text(QStringLiteral("name"));
        c.tradeName = optionalText(r, QStringLiteral("trade_name"));
        c.subdomain = optionalText(r, QStringLiteral("subdomain"));
        c.cnpj = optionalText(r, QStringLiteral("cnpj"));
        c.cpf = optionalText(r, QStringLiteral("cpf"));
        c.email = optionalText(r, QStringLiteral("email"));
        c.phone = optionalText(r, QStringLiteral("phone"));
        c.address = optionalText(r, QStringLiteral("address"));
        c.neighborhood = optionalText(r, QStringLiteral("neighborhood"));
        c.city = optionalText(r, QStringLiteral("city"));
        c.state = optionalText(r, QStringLiteral("state"));
        c.zipCode = optionalText(r, QStringLiteral("zip_code"));
        c.logoPath = optionalText(r, QStringLiteral("logo_path"));
        c.planType = r.optionalText(QStringLiteral("plan_type")).value_or(QStringLiteral("basic"));
        c.maxUsers = r.optionalInteger(QStringLiteral("max_users"), 1, 100000).value_or(5);
        c.maxProducts =
            r.optionalInteger(QStringLiteral("max_products"), 1, 10000000).value_or(1000);
        c.active = r.flag(QStringLiteral("is_active"), true);
        c.createdAt = c.updatedAt = origin;
        insertUnique(s.companies, c, QStringLiteral("empresa"));
    }
}

// Must run after readCompanies, since each user has to name a company already in s.
void readUsers(BackendState& s, const QJsonArray& list, const QDateTime& origin) {
    for (const QJsonValue& v : list) {
        const BodyReader r = readerFor(v, QStringLiteral("users"));
        User u;
        u.id = r.integer(QStringLiteral("id"), 1, kMaxId);
        u.companyId = r.integer(QStringLiteral("company_id"), 1, kMaxId);
        if (!s.companies.contains(u.companyId))
            seedFail(QStringLiteral("usuário"), u.id, QStringLiteral("empresa desconhecida"));
        u.name = r.text(QStringLiteral("name"));
        // Lower-cased before the duplicate check below, so two e-mails that differ only in letter
        // case count as the same address.
        u.email = r.text(QStringLiteral("email")).toLower();
        u.userType = r.text(QStringLiteral("user_type"));
        // Only types listed by assignableUserTypes() are accepted.
        if (!assignableUserTypes().contains(u.userType))
            seedFail(QStringLiteral("usuário"), u.id, QStringLiteral("tipo desconhecido"));
        // Read with a 200-character cap and required to have at least 6 characters; only the
        // result of hashPassword is stored.
        const QString password = r.text(QStringLiteral("password"), 200);
        if (password.size() < 6)
            seedFail(QStringLiteral("usuário"), u.id, QStringLiteral("senha curta demais"));
        u.password = hashPassword(password);
        u.photoPath = optionalText(r, QStringLiteral("photo_path"));
        u.active = r.flag(QStringLiteral("is_active"), true);
        u.createdAt = u.updatedAt = origin;
        // Linear scan over the users already read: one e-mail may appear in two companies but not
        // twice within the same company.
        for (const User& other : s.users)
            if (other.companyId == u.companyId && other.email == u.email)
                seedFail(QStringLiteral("usuário"), u.id,
                         QStringLiteral("e-mail repetido na mesma empresa"));
        insertUnique(s.users, u, QStringLiteral("usuário"));
    }
}

// Reads the fields shared by categories and grids; what labels the record kind in error messages.
// Unlike the other readers, description stays an optional rather than becoming empty text.
Category readCategoryFields(const BodyReader& r, BackendState& s, const QDateTime& origin,
                            const QString& what) {
    Category c;
    c.id = r.integer(QStringLiteral("id"), 1, kMaxId);
    c.companyId = r.integer(QStringLiteral("company_id"), 1, kMaxId);
    if (!s.companies.contains(c.companyId))
        seedFail(what, c.id, QStringLiteral("empresa desconhecida"));
    c.name = r.text(QStringLiteral("name"));
    c.description = r.optionalText(QStringLiteral("description"), 2000);
    c.active = r.flag(QStringLiteral("is_active"), true);
    c.createdAt = c.updatedAt = origin;
    return c;
}

void readCategories(BackendState& s, const QJsonArray& list, const QDateTime& origin) {
    for (const QJsonValue& v : list) {
        const BodyReader r = readerFor(v, QStringLiteral("categories"));
        insertUnique(s.categories, readCategoryFields(r, s, origin, QStringLiteral("categoria")),
                     QStringLiteral("categoria"));
    }
}

void readGrids(BackendState& s, const QJsonArray& list, const QDateTime& origin) {
    // Grid value ids count from 1 across all grids in the seed, not per grid: two grids of three
    // values each get ids 1 to 3 and 4 to 6.
    qint64 valueId = 1;
    for (const QJsonValue& v : list) {
        const BodyReader r = readerFor(v, QStringLiteral("grids"));
        Grid g;
        // Assigns only the Category part of the Grid; its values are filled in by the loop below.
        static_cast<Category&>(g) = readCategoryFields(r, s, origin, QStringLiteral("grade"));
        for (const QJsonValue& value : r.list(QStringLiteral("values"))) {
            // Each value must be a string that is not blank after trimming, and the trimmed text
            // is what gets stored.
            if (!value.isString() || value.toString().trimmed().isEmpty())
                seedFail(QStringLiteral("grade"), g.id, QStringLiteral("valor inválido"));
            g.values.append(GridValue{valueId++, value.toString().trimmed(), true});
        }
        insertUnique(s.grids, g, QStringLiteral("grade"));
    }
}

void readCustomers(BackendState& s, const QJsonArray& list, const QDateTime& origin) {
    for (const QJsonValue& v : list) {
        const BodyReader r = readerFor(v, QStringLiteral("customers"));
        Customer c;
        c.id = r.integer(QStringLiteral("id"), 1, kMaxId);
        c.companyId = r.integer(QStringLiteral("company_id"), 1, kMaxId);
        if (!s.companies.contains(c.companyId))
            seedFail(QStringLiteral("cliente"), c.id, QStringLiteral("empresa desconhecida"));
        c.name = r.text(QStringLiteral("name"));
        c.document = optionalText(r, QStringLiteral("document"));
        c.phone = optionalText(r, QStringLiteral("phone"));
        c.email = optionalText(r, QStringLiteral("email"));
        // document_type is capped at 4 characters and defaults to cpf; credit_limit below defaults
        // to 0 and must lie in 0..1e9.
        c.documentType =
            r.optionalText(QStringLiteral("document_type"), 4).value_or(QStringLiteral("cpf"));
        c.address = optionalText(r, QStringLiteral("address"));
        c.city = optionalText(r, QStringLiteral("city"));
        c.state = optionalText(r, QStringLiteral("state"));
        c.zipCode = optionalText(r, QStringLiteral("zip_code"));
        c.birthDate = r.optionalDate(QStringLiteral("birth_date"));
        c.creditLimit = r.optionalNumber(QStringLiteral("credit_limit"), 0, 1e9).value_or(0);
        c.active = r.flag(QStringLiteral("is_active"), true);
        c.createdAt = c.updatedAt = origin;
        insertUnique(s.customers, c, QStringLiteral("cliente"));
    }
}

void readProducts(BackendState& s, const QJsonArray& list, const QDateTime& origin) {
    // Relative expiry dates count from the clock's current date, not from origin.
    const QDate today = s.now().date();
    for (const QJsonValue& v : list) {
        const BodyReader r = readerFor(v, QStringLiteral("products"));
        Product p;
        p.id = r.integer(QStringLiteral("id"), 1, kMaxId);
        p.companyId = r.integer(QStringLiteral("company_id"), 1, kMaxId);
        if (!s.companies.contains(p.companyId))
            seedFail(QStringLiteral("produto"), p.id, QStringLiteral("empresa desconhecida"));
        p.sku = optionalText(r, QStringLiteral("sku"));
        p.name = r.text(QStringLiteral("name"));
        p.description = optionalText(r, QStringLiteral("description"));
        p.barcode = optionalText(r, QStringLiteral("barcode"));
        // The category is optional, but when given it must be found by s.category under the
        // product's own company.
        p.categoryId = r.optionalInteger(QStringLiteral("category_id"), 1, kMaxId);
        if (p.categoryId && !s.category(p.companyId, *p.categoryId))
            seedFail(QStringLiteral("produto"), p.id, QStringLiteral("categoria desconhecida"));
        p.purchasePrice = r.optionalNumber(QStringLiteral("purchase_price"), 0, 1e9).value_or(0);
        // sale_price and stock_quantity are required, unlike purchase_price and min_stock which
        // default to 0; max_stock and weight stay empty when absent.
        p.salePrice = r.number(QStringLiteral("sale_price"), 0, 1e9);
        p.stockQuantity = r.integer(QStringLiteral("stock_quantity"), 0, 1000000000);
        p.minStock = r.optionalInteger(QStringLiteral("min_stock"), 0, 1000000000).value_or(0);
        p.maxStock = r.optionalInteger(QStringLiteral("max_stock"), 0, 1000000000);
        p.photoPath = optionalText(r, QStringLiteral("photo_path"));
        p.active = r.flag(QStringLiteral("is_active"), true);
        p.weight = r.optionalNumber(QStringLiteral("weight"), 0, 1e6);
        p.dimensions = optionalText(r, QStringLiteral("dimensions"));
        p.notes = optionalText(r, QStringLiteral("notes"));
        p.enderecoEstoque = optionalText(r, QStringLiteral("endereco_estoque"));
        p.batchNumber = optionalText(r, QStringLiteral("batch_number"));
        p.expiryDate = r.optionalDate(QStringLiteral("expiry_date"));
        // expiry_in_days overrides expiry_date when both are present: -5 gives a product that
        // expired five days before today, 10 one that expires ten days from now.
        if (const auto days = r.optionalInteger(QStringLiteral("expiry_in_days"), -3650, 3650))
            p.expiryDate = today.addDays(*days);
        p.createdAt = p.updatedAt = origin;
        insertUnique(s.products, p, QStringLiteral("produto"));
    }
}

// origin is unused here; sale dates are placed relative to the clock instead. Line and payment ids
// are numbered from 1 across all sales in the seed.
void readSales(BackendState& s, const QJsonArray& list, const QDateTime&) {
    const QDateTime now = s.now();
    qint64 lineId = 1, paymentId = 1;
    for (const QJsonValue& v : list) {
        const BodyReader r = readerFor(v, QStringLiteral("sales"));
        Sale sale;
        sale.id = r.integer(QStringLiteral("id"), 1, kMaxId);
        sale.companyId = r.integer(QStringLiteral("company_id"), 1, kMaxId);
        sale.userId = r.integer(QStringLiteral("user_id"), 1, kMaxId);
        const User* seller = s.user(sale.userId);
        // The seller must exist and belong to the same company as the sale.
        if (!s.companies.contains(sale.companyId) || !seller || seller->companyId != sale.companyId)
            seedFail(QStringLiteral("venda"), sale.id,
                     QStringLiteral("empresa ou vendedor desconhecido"));
        // days_ago is limited to 0..29, so every sale falls after origin, which lies 30 days back.
        const qint64 daysAgo =
            r.optionalInteger(QStringLiteral("days_ago"), 0, kHistoryDays - 1).value_or(0);
        // time is read as HH:mm and defaults to 10:00.
        const QTime time = QTime::fromString(
            r.optionalText(QStringLiteral("time")).value_or(QStringLiteral("10:00")),
            QStringLiteral("HH:mm"));
        if (!time.isValid())
            seedFail(QStringLiteral("venda"), sale.id, QStringLiteral("hora inválida"));
        sale.saleDate = QDateTime(now.date().addDays(-daysAgo), time);
        // A sale placed today at a later hour would lie in the future, so it is moved to one
        // minute before now: with now at 09:30, time 10:00 and days_ago 0, the sale is dated
        // 09:29.
        if (sale.saleDate > now) sale.saleDate = now.addSecs(-60);
        sale.createdAt = sale.updatedAt = sale.saleDate;
        sale.status =
            r.optionalText(QStringLiteral("status")).value_or(QStringLiteral("completed"));
        // status defaults to completed and must be completed, pending or cancelled.
        if (!QStringList{"completed", "pending", "cancelled"}.contains(sale.status))
            seedFail(QStringLiteral("venda"), sale.id, QStringLiteral("situação desconhecida"));
        sale.fiado = r.flag(QStringLiteral("fiado"), false);
        sale.customerId = r.optionalInteger(QStringLiteral("customer_id"), 1, kMaxId);
        if (sale.customerId && !s.customer(sale.companyId, *sale.customerId))
            seedFail(QStringLiteral("venda"), sale.id, QStringLiteral("cliente desconhecido"));
        // A credit (fiado) sale must name a customer, which must itself belong to the sale's
        // company.
        if (sale.fiado && !sale.customerId)
            seedFail(QStringLiteral("venda"), sale.id, QStringLiteral("venda fiada sem cliente"));
        sale.customerCpf = optionalText(r, QStringLiteral("customer_cpf"));
        sale.notes = optionalText(r, QStringLiteral("notes"));
        double total = 0;
        // Each line copies price, name, sku and barcode from the product as it stands at load
        // time, so the seed only gives product_id and quantity; the product must belong to the
        // sale's company.
        for (const QJsonValue& item : r.list(QStringLiteral("items"))) {
            const BodyReader ir = readerFor(item, QStringLiteral("items"));
            SaleLine line;
            line.id = lineId++;
            line.productId = ir.integer(QStringLiteral("product_id"), 1, kMaxId);
            const Product* p = s.product(sale.companyId, line.productId);
            if (!p)
                seedFail(QStringLiteral("venda"), sale.id, QStringLiteral("produto desconhecido"));
            line.quantity = ir.integer(QStringLiteral("quantity"), 1, 100000);
            line.unitPrice = p->salePrice;
            line.productName = p->name;
            line.sku = p->sku;
            line.barcode = p->barcode;
            line.createdAt = sale.saleDate;
            // total is summed unrounded; only totalAmount is rounded to cents.
            total += line.unitPrice * double(line.quantity);
            sale.items.append(line);
        }
        if (sale.items.isEmpty())
            seedFail(QStringLiteral("venda"), sale.id, QStringLiteral("sem itens"));
        sale.totalAmount = roundCents(total);
        // The discount may not exceed the unrounded total: one line of 3 at 10.00 gives total 30,
        // so discount_amount lies in 0..30, and with 5 off and 2 added finalAmount is 27.
        sale.discountAmount =
            r.optionalNumber(QStringLiteral("discount_amount"), 0, total).value_or(0);
        sale.additionalAmount =
            r.optionalNumber(QStringLiteral("additional_amount"), 0, 1e9).value_or(0);
        sale.finalAmount =
            roundCents(sale.totalAmount - sale.discountAmount + sale.additionalAmount);

        // payments is optional; each entry needs payment_method and amount, while amount_paid and
        // change stay empty when absent.
        const QJsonArray payments =
            r.has(QStringLiteral("payments")) ? r.list(QStringLiteral("payments")) : QJsonArray();
        for (const QJsonValue& pv : payments) {
            const BodyReader pr = readerFor(pv, QStringLiteral("payments"));
            SalePayment p;
            p.id = paymentId++;
            p.method = pr.text(QStringLiteral("payment_method"));
            p.amount = pr.number(QStringLiteral("amount"), 0, 1e9);
            p.amountPaid = pr.optionalNumber(QStringLiteral("amount_paid"), 0, 1e9);
            p.change = pr.optionalNumber(QStringLiteral("change"), 0, 1e9);
            p.notes = optionalText(pr, QStringLiteral("notes"));
            p.createdAt = sale.saleDate;
            sale.payments.append(p);
        }
        // A completed, non-credit sale with no payments listed gets one cash payment for the full
        // finalAmount.
        if (sale.status == QLatin1String("completed") && !sale.fiado && sale.payments.isEmpty()) {
            SalePayment p;
            p.id = paymentId++;
            p.method = QStringLiteral("dinheiro");
            p.amount = sale.finalAmount;
            p.notes = QStringLiteral("Venda finalizada via app");
            p.createdAt = sale.saleDate;
            sale.payments.append(p);
        }
        // Credit sales never keep pending as status: anything but cancelled becomes completed, and
        // paymentStatus then shows pending while remainingAmount() is above zero. For other sales
        // paymentStatus just mirrors status.
        if (sale.fiado) {
            sale.status = sale.status == QLatin1String("cancelled") ? sale.status
                                                                    : QStringLiteral("completed");
            sale.paymentStatus = sale.status == QLatin1String("cancelled")
                                     ? QStringLiteral("cancelled")
                                 : sale.remainingAmount() > 0 ? QStringLiteral("pending")
                                                              : QStringLiteral("completed");
        } else {
            sale.paymentStatus = sale.status;
        }
        insertUnique(s.sales, sale, QStringLiteral("venda"));
    }
}

// Movements that lead to the seed's stock: one opening entry per product, then
// the exits of the seed's finished sales, oldest first.
void writeMovementHistory(BackendState& s, const QDateTime& origin) {
    // Only completed, non-credit sales lower stock here; sold sums their quantities per product
    // id.
    QMap<qint64, qint64> sold;
    QList<Sale*> lowering;
    for (Sale& sale : s.sales) {
        if (sale.status != QLatin1String("completed") || sale.fiado) continue;
        lowering.append(&sale);
        for (const SaleLine& l : sale.items) sold[l.productId] += l.quantity;
    }
    // Sorted by sale date so out movements are written oldest first and each one's previous
    // quantity follows from the one before.
    std::sort(lowering.begin(), lowering.end(),
              [](const Sale* a, const Sale* b) { return a->saleDate < b->saleDate; });
    // The seed's stock_quantity is the stock after all sales; the loop rebuilds the earlier stock
    // by adding back what was sold, and finalStock keeps the seed value to restore at the end.
    QMap<qint64, qint64> finalStock;
    for (Product& p : s.products) {
        finalStock[p.id] = p.stockQuantity;
        p.stockQuantity += sold.value(p.id);
        // Products with neither stock nor sales get no opening movement.
        if (p.stockQuantity == 0) continue;
        // Movements of the opening are attributed to the first owner of the product's company
        // found in s.users, or to 0 when the company has none.
        qint64 opener = 0;
        for (const User& u : s.users)
            if (u.companyId == p.companyId && u.userType == QLatin1String("owner")) {
                opener = u.id;
                break;
            }
        // A day after the opening, some products get a stock count or a
        // transfer, so that the history shows every kind of movement.
        const qint64 target = p.stockQuantity;
        QString kind;
        QString reason;
        qint64 change = 0;  // what that movement does to the stock
        // The extra movement depends only on the product id: multiples of 7 get a transfer of 1,
        // other multiples of 5 a loss of 2, other multiples of 3 a count adding 3 when target
        // exceeds 3. E.g. seed stock 10, 4 sold, id 5: target 14, opening 16, adjustment of 2 down
        // to 14.
        if (p.id % 7 == 0) {
            kind = QStringLiteral("transfer");
            reason = QStringLiteral("Transferência para o depósito");
            change = -1;
        } else if (p.id % 5 == 0) {
            kind = QStringLiteral("adjustment");
            reason = QStringLiteral("Ajuste de inventário: avaria");
            change = -2;
        } else if (p.id % 3 == 0 && target > 3) {
            kind = QStringLiteral("adjustment");
            reason = QStringLiteral("Contagem de inventário");
            change = 3;
        }
        // The opening quantity is chosen so that, after the optional extra movement, stock reaches
        // target exactly.
        p.stockQuantity = target - change;
        s.addMovement(p, QStringLiteral("in"), p.stockQuantity, 0,
                      QStringLiteral("Estoque inicial"), std::nullopt, QStringLiteral("initial"),
                      opener, origin);
        if (!kind.isEmpty()) {
            const qint64 previous = p.stockQuantity;
            p.stockQuantity = target;
            // Passes the size of change along with the stock before it; p already holds the stock
            // after it.
            s.addMovement(p, kind, std::abs(change), previous, reason, std::nullopt,
                          QStringLiteral("inventory"), opener, origin.addDays(1));
        }
    }
    for (Sale* sale : lowering) {
        for (const SaleLine& line : sale->items) {
            // readSales rejected any line whose product is not in s, so this lookup finds an
            // existing product.
            Product& p = s.products[line.productId];
            const qint64 previous = p.stockQuantity;
            p.stockQuantity -= line.quantity;
            s.addMovement(p, QStringLiteral("out"), line.quantity, previous,
                          QStringLiteral("Venda #%1").arg(sale->id), sale->id,
                          QStringLiteral("sale"), sale->userId, sale->saleDate);
        }
        // Marks the sale as having already taken its items out of stock.
        sale->stockLowered = true;
    }
    // Continuing the example, 14 minus the 4 sold already equals the seed's 10; restoring
    // finalStock sets every product, including skipped ones, back to its seed value.
    for (Product& p : s.products) p.stockQuantity = finalStock.value(p.id);
}

}  // namespace

bool loadSeed(BackendState& state, const QByteArray& json, QString* error) {
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // Invalid JSON and a top-level value other than an object get the same message, before any
    // state is touched.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        if (error) *error = QStringLiteral("semente não é um objeto JSON válido");
        return false;
    }
    const QJsonObject root = doc.object();
    // Records are built in a scratch state that reads time from the live state's clock, so a
    // failure in any section leaves state unchanged.
    BackendState fresh;
    fresh.setClock([&state] { return state.now(); });
    // Seeded records are created at origin, 30 days before now, and sales fall after it.
    const QDateTime origin = state.now().addDays(-kHistoryDays);
    QString current;
    // current remembers the section being read so an error message can name it.
    auto run = [&](const QString& name, auto reader) {
        current = name;
        reader(fresh, section(root, name), origin);
    };
    // Order matters: each reader checks references against the sections already read into fresh.
    try {
        run(QStringLiteral("companies"), readCompanies);
        run(QStringLiteral("users"), readUsers);
        run(QStringLiteral("categories"), readCategories);
        run(QStringLiteral("grids"), readGrids);
        run(QStringLiteral("customers"), readCustomers);
        run(QStringLiteral("products"), readProducts);
        run(QStringLiteral("sales"), readSales);
        writeMovementHistory(fresh, origin);
    } catch (const SeedError& e) {
        if (error) *error = QStringLiteral("%1: %2").arg(current, e.message);
        return false;
    } catch (const HttpError& e) {
        if (error) *error = QStringLiteral("%1: %2").arg(current, e.message);
        return false;
    }
    // Only reached when every section succeeded; each collection is replaced as a whole, and the
    // per-run collections below are emptied.
    state.companies = std::move(fresh.companies);
    state.users = std::move(fresh.users);
    state.categories = std::move(fresh.categories);
    state.grids = std::move(fresh.grids);
    state.products = std::move(fresh.products);
    state.movements = std::move(fresh.movements);
    state.sales = std::move(fresh.sales);
    state.customers = std::move(fresh.customers);
    state.pictures.clear();
    state.pendingSignups.clear();
    state.sentReceipts.clear();
    return true;
}

}  // namespace devbackend
