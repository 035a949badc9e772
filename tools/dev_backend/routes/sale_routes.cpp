// Sales: drafts, finishing with payments (lowers stock), cancelling (restores
// it), deleting, the paged history, one sale, receipts and credit sales.
#include <QJsonArray>
#include <algorithm>
#include <cmath>

#include "json_input.h"
#include "record_json.h"
#include "route_helpers.h"

namespace devbackend::sale_routes {

namespace {

// Serves a company's sales through BackendState. createSale stores a pending sale whose lines and
// amounts readLines and readAmounts have checked. finishSale then attaches payments, checks that
// they cover the final amount and that stock suffices, lowers stock and marks the sale completed.
// cancelOrDelete cancels a sale, restoring stock when its flag says it was lowered, and deletes
// only sales already cancelled. createFiadoSale stores a completed credit sale with payment
// pending and does not touch stock; finishSale refuses such a sale. The remaining handlers list
// sales, show one and record receipts, and kCent is the tolerance for every amount comparison.
constexpr double kMaxAmount = 1e9;
constexpr double kCent = 0.005;  // amounts that differ by less are equal
// The payment methods finishSale accepts; any other text is a 422.
const QStringList kPaymentMethods{"dinheiro", "cartao_credito", "cartao_debito", "pix",
                                  "fiado",    "transferencia",  "outro"};
// The statuses the list filter accepts.
const QStringList kStatuses{"completed", "pending", "cancelled"};

void requireSalesSection(Backend& backend, const ApiRequest& request) {
    requirePermission(backend, request, QStringLiteral("vendas"));
}

// 12.5 becomes "R$ 12,50": two decimals with a comma.
QString money(double value) {
    return QStringLiteral("R$ ") +
           QString::number(value, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Keeps only digit characters, so "111.222.333-44" gives "11122233344".
QString digitsOf(const QString& text) {
    QString digits;
    for (const QChar c : text)
        if (c.isDigit()) digits.append(c);
    return digits;
}

// The lines of one sale and their total: unit price times quantity, summed and rounded once at the
// end.
struct Lines {
    QList<SaleLine> items;
    double total = 0;
};

// Lines priced as the cart sent them; quantities are whole units because stock is.
Lines readLines(const BodyReader& r, BackendState& s, qint64 companyId) {
    const QJsonArray list = r.list(QStringLiteral("items"));
    if (list.isEmpty())
        throw HttpError{422, QStringLiteral("A venda precisa de pelo menos um item")};
    if (list.size() > 1000) throw HttpError{422, BodyReader::invalid(QStringLiteral("items"))};
    Lines lines;
    // Line ids are numbered consecutively from s.nextSaleLineId().
    qint64 lineId = s.nextSaleLineId();
    for (const QJsonValue& v : list) {
        const BodyReader ir = readerFor(v, QStringLiteral("items"));
        SaleLine line;
        line.id = lineId++;
        line.productId = ir.integer(QStringLiteral("product_id"), 1, 1'000'000'000'000);
        const Product* p = s.product(companyId, line.productId);
        if (!p)
            throw HttpError{422, QStringLiteral("Produto #%1 não encontrado").arg(line.productId)};
        // The quantity is read as a number in 1..100000 and must then be whole: 2.5 is refused,
        // and the message names the product.
        const double quantity = ir.number(QStringLiteral("quantity"), 1, 100000);
        if (std::floor(quantity) != quantity)
            throw HttpError{422, QStringLiteral("Quantidade inválida para %1").arg(p->name)};
        line.quantity = static_cast<qint64>(quantity);
        // The price is the one the client sent, not the product's sale price. Name, SKU and
        // barcode are copied into the line.
        line.unitPrice = roundCents(ir.number(QStringLiteral("unit_price"), 0, kMaxAmount));
        line.productName = p->name;
        line.sku = p->sku;
        line.barcode = p->barcode;
        line.createdAt = s.now();
        // Example: 3 at 2.99 plus 1 at 10.00 sums to 18.97 before the final rounding.
        lines.total += line.unitPrice * double(line.quantity);
        lines.items.append(line);
    }
    lines.total = roundCents(lines.total);
    return lines;
}

// Amounts as sent, held against the lines: the client computes them, the
// backend keeps them only when they add up.
void readAmounts(const BodyReader& r, const Lines& lines, Sale& sale) {
    // A total the client sends must be within kCent of the line total; the stored total is always
    // the one computed from the lines.
    const auto total = r.optionalNumber(QStringLiteral("total_amount"), 0, kMaxAmount);
    if (total && std::fabs(*total - lines.total) > kCent)
        throw HttpError{422, QStringLiteral("O total da venda não confere com os itens")};
    sale.totalAmount = lines.total;
    sale.discountAmount =
        roundCents(r.optionalNumber(QStringLiteral("discount_amount"), 0, kMaxAmount).value_or(0));
    sale.additionalAmount = roundCents(
        r.optionalNumber(QStringLiteral("additional_amount"), 0, kMaxAmount).value_or(0));
    // The discount may exceed the total by less than kCent, and additional_amount is added after
    // it.
    if (sale.discountAmount > sale.totalAmount + kCent)
        throw HttpError{422, QStringLiteral("O desconto não pode ser maior que o total")};
    // With total 18.97, discount 2.00 and additional 0.50, the final amount is 17.47; a
    // final_amount the client sends must match it within kCent.
    sale.finalAmount = roundCents(sale.totalAmount - sale.discountAmount + sale.additionalAmount);
    const auto final = r.optionalNumber(QStringLiteral("final_amount"), 0, kMaxAmount);
    if (final && std::fabs(*final - sale.finalAmount) > kCent)
        throw HttpError{422, QStringLiteral("O valor final da venda não confere")};
}

ApiReply createSale(Backend& backend, ApiRequest& request) {
    requireSalesSection(backend, request);
    BackendState& s = backend.state;
    const Session& session = request.signedIn();
    const BodyReader r(request.jsonBody());
    Sale sale;
    sale.companyId = session.companyId;
    sale.userId = session.userId;
    r.optionalInteger(QStringLiteral("user_id"), 1, 1'000'000'000'000);  // the session decides
    sale.customerId = r.optionalInteger(QStringLiteral("customer_id"), 1, 1'000'000'000'000);
    if (sale.customerId && !s.customer(session.companyId, *sale.customerId))
        throw HttpError{422, QStringLiteral("Cliente não encontrado")};
    // A CPF is optional, but when sent its digits must number exactly 11; punctuation is dropped
    // before counting.
    if (const auto cpf = r.optionalText(QStringLiteral("customer_cpf"), 20)) {
        sale.customerCpf = digitsOf(*cpf);
        if (sale.customerCpf.size() != 11)
            throw HttpError{422, QStringLiteral("CPF deve ter 11 dígitos")};
    }
    // Only "pending" is accepted, which is also the default when status is absent.
    const QString status =
        r.optionalText(QStringLiteral("status")).value_or(QStringLiteral("pending"));
    if (status != QLatin1String("pending"))
        throw HttpError{422, QStringLiteral("Uma venda nova só pode ser criada como pendente")};
    sale.notes = r.optionalText(QStringLiteral("notes"), 1000).value_or(QString());
    // Lines are read before amounts because readAmounts checks against their total. No stock moves
    // here.
    const Lines lines = readLines(r, s, session.companyId);
    readAmounts(r, lines, sale);
    sale.items = lines.items;
    // The draft's placeholder payment is not kept: payments arrive with the finish.
    sale.id = BackendState::nextId(s.sales);
    sale.saleDate = sale.createdAt = sale.updatedAt = s.now();
    s.sales.insert(sale.id, sale);
    return ApiReply::ok(saleJson(sale, s, true, true), QStringLiteral("Venda criada com sucesso"));
}

// Payments are parsed and validated before the sale is looked up, so a malformed payment gives a
// 422 even for an unknown sale id. From 1 to 20 payments are accepted.
ApiReply finishSale(Backend& backend, ApiRequest& request) {
    requireSalesSection(backend, request);
    BackendState& s = backend.state;
    const Session& session = request.signedIn();
    const BodyReader r(request.jsonBody());
    const qint64 saleId = r.integer(QStringLiteral("sale_id"), 1, 1'000'000'000'000);
    r.optionalInteger(QStringLiteral("user_id"), 1, 1'000'000'000'000);
    const QJsonArray list = r.list(QStringLiteral("payments"));
    if (list.isEmpty() || list.size() > 20)
        throw HttpError{422, QStringLiteral("Informe os pagamentos da venda")};
    QList<SalePayment> payments;
    // Payment ids are numbered consecutively from s.nextPaymentId().
    qint64 paymentId = s.nextPaymentId();
    double paid = 0;
    for (const QJsonValue& v : list) {
        const BodyReader pr = readerFor(v, QStringLiteral("payments"));
        SalePayment p;
        p.id = paymentId++;
        p.method = pr.text(QStringLiteral("payment_method"));
        if (!kPaymentMethods.contains(p.method))
            throw HttpError{422, QStringLiteral("Forma de pagamento inválida: %1").arg(p.method)};
        // Each amount must be at least 0.01 and is rounded to cents. amount_paid and change are
        // kept as sent, without rounding.
        p.amount = roundCents(pr.number(QStringLiteral("amount"), 0.01, kMaxAmount));
        p.installments = pr.optionalInteger(QStringLiteral("installments"), 1, 48).value_or(1);
        p.notes = pr.optionalText(QStringLiteral("notes"), 500).value_or(QString());
        p.providerPaymentId =
            pr.optionalText(QStringLiteral("mercadopago_payment_id"), 100).value_or(QString());
        p.amountPaid = pr.optionalNumber(QStringLiteral("amount_paid"), 0, kMaxAmount);
        p.change = pr.optionalNumber(QStringLiteral("change"), 0, kMaxAmount);
        p.createdAt = s.now();
        paid += p.amount;
        payments.append(p);
    }

    Sale* sale = s.sale(session.companyId, saleId);
    if (!sale) throw HttpError{404, QStringLiteral("Venda não encontrada")};
    // Cancelled sales get their own message first. After that, anything not pending, and any
    // credit sale, is reported as already finished.
    if (sale->status == QLatin1String("cancelled"))
        return ApiReply::refused(QStringLiteral("Esta venda está cancelada"));
    if (sale->status != QLatin1String("pending") || sale->fiado)
        return ApiReply::refused(QStringLiteral("Esta venda já foi finalizada"));
    // Overpaying passes, and underpaying by a cent or more fails. With a final amount of 17.47 and
    // payments of 17.46, 17.465 < 17.47, so the sale is refused.
    if (roundCents(paid) + kCent < sale->finalAmount)
        return ApiReply::refused(
            QStringLiteral("Os pagamentos (%1) não cobrem o valor da venda (%2)")
                .arg(money(paid), money(sale->finalAmount)));
    // The shortage check runs before anything changes, so a refusal leaves both the stock and the
    // sale as they were.
    if (const QString shortage = s.stockShortage(*sale); !shortage.isEmpty())
        return ApiReply::refused(shortage);

    s.lowerStockForSale(*sale, session.userId);
    sale->payments = payments;
    sale->status = QStringLiteral("completed");
    sale->paymentStatus = QStringLiteral("completed");
    sale->saleDate = sale->updatedAt = s.now();
    return ApiReply::ok(QJsonObject{{QStringLiteral("sale"), saleJson(*sale, s, true, true)}},
                        QStringLiteral("Venda finalizada com sucesso"));
}

// One route serves both actions: delete permanently removes a sale that is already cancelled, and
// cancel marks any other sale cancelled.
ApiReply cancelOrDelete(Backend& backend, ApiRequest& request) {
    requireSalesSection(backend, request);
    BackendState& s = backend.state;
    const Session& session = request.signedIn();
    const BodyReader r(request.jsonBody());
    const qint64 id = r.integer(QStringLiteral("id"), 1, 1'000'000'000'000);
    const QString action = r.text(QStringLiteral("action"));
    if (action != QLatin1String("cancel") && action != QLatin1String("delete"))
        throw HttpError{422, BodyReader::invalid(QStringLiteral("action"))};
    Sale* sale = s.sale(session.companyId, id);
    if (!sale) throw HttpError{404, QStringLiteral("Venda não encontrada")};

    if (action == QLatin1String("delete")) {
        if (sale->status != QLatin1String("cancelled"))
            return ApiReply::refused(
                QStringLiteral("Apenas vendas canceladas podem ser excluídas"));
        // The sale pointer is not used after remove; the reply is built from id alone.
        s.sales.remove(id);
        return ApiReply::ok(QJsonObject{{QStringLiteral("id"), id}},
                            QStringLiteral("Venda excluída permanentemente"));
    }
    if (sale->status == QLatin1String("cancelled"))
        return ApiReply::refused(QStringLiteral("Esta venda já está cancelada"));
    // Stock is restored only when the sale's stockLowered flag is set.
    if (sale->stockLowered) s.restoreStockForSale(*sale, session.userId);
    sale->status = QStringLiteral("cancelled");
    sale->paymentStatus = QStringLiteral("cancelled");
    sale->updatedAt = s.now();
    return ApiReply::ok(QJsonObject{{QStringLiteral("sale"), saleJson(*sale, s, true, true)}},
                        QStringLiteral("Venda cancelada com sucesso"));
}

// Tries three matches in turn. First the id, with or without a leading '#', so "#12" and "12" both
// find sale 12. Then, when the search is all digits, a substring of the CPF. Last, a
// case-insensitive match in the customer name, user name or notes.
bool saleMatches(const Sale& sale, const BackendState& s, const QString& search) {
    QString id = search;
    if (id.startsWith(QLatin1Char('#'))) id.remove(0, 1);
    if (id == QString::number(sale.id)) return true;
    const QString digits = digitsOf(search);
    if (!digits.isEmpty() && digits.size() == search.size() && sale.customerCpf.contains(digits))
        return true;
    return s.customerName(sale.customerId).contains(search, Qt::CaseInsensitive) ||
           s.userName(sale.userId).contains(search, Qt::CaseInsensitive) ||
           sale.notes.contains(search, Qt::CaseInsensitive);
}

// Filters all sales, sorts the matches newest first (by sale date, then by higher id), then cuts
// the page. The summary counts every match, not just the page.
ApiReply listSales(Backend& backend, ApiRequest& request) {
    const BackendState& s = backend.state;
    const qint64 companyId = request.signedIn().companyId;
    const qint64 limit = queryInteger(request, QStringLiteral("limit"), 20, 1, 100);
    const qint64 offset = queryInteger(request, QStringLiteral("offset"), 0, 0, 1'000'000'000);
    const QString status = request.queryValue(QStringLiteral("status")).trimmed();
    // An empty status means no status filter; any other value outside kStatuses is a 400.
    if (!status.isEmpty() && !kStatuses.contains(status))
        throw HttpError{400, QStringLiteral("Parâmetro \"status\" inválido")};
    const auto start = queryDate(request, QStringLiteral("start_date"));
    const auto end = queryDate(request, QStringLiteral("end_date"));
    const QString search = request.queryValue(QStringLiteral("search")).trimmed();
    const bool withItems = queryFlag(request, QStringLiteral("include_items"), false);
    const bool withPayments = queryFlag(request, QStringLiteral("include_payments"), false);

    QList<const Sale*> found;
    for (const Sale& sale : s.sales) {
        if (sale.companyId != companyId || (!status.isEmpty() && sale.status != status)) continue;
        const QDate day = sale.saleDate.date();
        // The date bounds are inclusive and compare only the date part of saleDate.
        if ((start && day < *start) || (end && day > *end)) continue;
        if (!search.isEmpty() && !saleMatches(sale, s, search)) continue;
        found.append(&sale);
    }
    std::sort(found.begin(), found.end(), [](const Sale* a, const Sale* b) {
        return a->saleDate != b->saleDate ? a->saleDate > b->saleDate : a->id > b->id;
    });
    QJsonArray page;
    for (qint64 i = offset; i < found.size() && i < offset + limit; ++i)
        page.append(saleJson(*found[i], s, withItems, withPayments));

    qint64 completed = 0, pending = 0, cancelled = 0;
    double revenue = 0;
    for (const Sale* sale : found) {
        // Revenue sums the final amounts of completed sales only. Credit sales count, since they
        // are stored as completed.
        if (sale->status == QLatin1String("completed")) ++completed, revenue += sale->finalAmount;
        if (sale->status == QLatin1String("pending")) ++pending;
        if (sale->status == QLatin1String("cancelled")) ++cancelled;
    }
    const qint64 total = found.size();
    // Empty filters are reported as JSON null.
    auto orNull = [](const QString& v) { return v.isEmpty() ? QJsonValue() : QJsonValue(v); };
    // current_page is offset / limit + 1, and total_pages rounds up. Offset 45 with limit 20 gives
    // page 3, 41 matches give 3 pages, and no matches give 0 pages.
    const QJsonObject paged{
        {QStringLiteral("data"), page},
        {QStringLiteral("pagination"),
         QJsonObject{{QStringLiteral("total"), total},
                     {QStringLiteral("limit"), limit},
                     {QStringLiteral("offset"), offset},
                     {QStringLiteral("has_more"), offset + limit < total},
                     {QStringLiteral("current_page"), offset / limit + 1},
                     {QStringLiteral("total_pages"), (total + limit - 1) / limit}}},
        {QStringLiteral("summary"),
         QJsonObject{{QStringLiteral("total_sales"), total},
                     {QStringLiteral("completed"), completed},
                     {QStringLiteral("pending"), pending},
                     {QStringLiteral("cancelled"), cancelled},
                     {QStringLiteral("total_revenue"), roundCents(revenue)}}},
        {QStringLiteral("filters_applied"),
         QJsonObject{
             {QStringLiteral("status"), orNull(status)},
             {QStringLiteral("start_date"), start ? QJsonValue(dateText(*start)) : QJsonValue()},
             {QStringLiteral("end_date"), end ? QJsonValue(dateText(*end)) : QJsonValue()},
             {QStringLiteral("search"), orNull(search)}}}};
    return ApiReply::ok(paged);
}

ApiReply getSale(Backend& backend, ApiRequest& request) {
    // The id comes from the path segment through argId(0); a sale that belongs to another company
    // is not found.
    const Sale* sale = backend.state.sale(request.signedIn().companyId, request.argId(0));
    if (!sale) throw HttpError{404, QStringLiteral("Venda não encontrada")};
    return ApiReply::ok(saleJson(*sale, backend.state, true, true));
}

ApiReply sendReceipt(Backend& backend, ApiRequest& request) {
    BackendState& s = backend.state;
    const BodyReader r(request.jsonBody());
    const qint64 saleId = r.integer(QStringLiteral("sale_id"), 1, 1'000'000'000'000);
    // The address must be at most 254 characters and pass looksLikeEmail. user_id is range-checked
    // and then ignored.
    const QString email = r.text(QStringLiteral("email"), 254);
    r.optionalInteger(QStringLiteral("user_id"), 1, 1'000'000'000'000);
    if (!looksLikeEmail(email)) throw HttpError{422, QStringLiteral("E-mail inválido")};
    if (!s.sale(request.signedIn().companyId, saleId))
        throw HttpError{404, QStringLiteral("Venda não encontrada")};
    // Nothing leaves this machine: the receipt is only recorded.
    s.sentReceipts.append(SentReceipt{saleId, email, s.now()});
    return ApiReply::ok(
        QJsonObject{{QStringLiteral("sale_id"), saleId}, {QStringLiteral("email"), email}},
        QStringLiteral("Comprovante enviado para %1").arg(email));
}

// The customer must belong to the company and be active; an inactive customer gets the same 404 as
// a missing one. Unlike createSale, the CPF's digits are kept without a length check.
ApiReply createFiadoSale(Backend& backend, ApiRequest& request) {
    requireSalesSection(backend, request);
    BackendState& s = backend.state;
    const Session& session = request.signedIn();
    const BodyReader r(request.jsonBody());
    const qint64 customerId = r.integer(QStringLiteral("customer_id"), 1, 1'000'000'000'000);
    const Customer* customer = s.customer(session.companyId, customerId);
    if (!customer || !customer->active)
        throw HttpError{404, QStringLiteral("Cliente não encontrado")};
    Sale sale;
    sale.companyId = session.companyId;
    sale.userId = session.userId;
    sale.customerId = customerId;
    sale.customerCpf =
        digitsOf(r.optionalText(QStringLiteral("customer_cpf"), 20).value_or(QString()));
    sale.notes = r.optionalText(QStringLiteral("notes"), 1000).value_or(QString());
    const Lines lines = readLines(r, s, session.companyId);
    readAmounts(r, lines, sale);
    sale.items = lines.items;

    // Available credit is the limit minus usedCredit, never below 0. A limit of 500.00 with 420.30
    // used leaves 79.70, so an 80.00 sale is refused and a 79.70 sale passes.
    const double available =
        std::max(0.0, roundCents(customer->creditLimit - s.usedCredit(customerId)));
    if (sale.finalAmount > available + kCent)
        return ApiReply::refused(QStringLiteral("Crédito insuficiente: disponível %1, venda %2")
                                     .arg(money(available), money(sale.finalAmount)));
    // The goods leave on credit; the stock is lowered when the debt is paid off.
    sale.fiado = true;
    // The sale is completed with payment pending, and the fiado flag is what makes finishSale
    // refuse it.
    sale.status = QStringLiteral("completed");
    sale.paymentStatus = QStringLiteral("pending");
    sale.id = BackendState::nextId(s.sales);
    sale.saleDate = sale.createdAt = sale.updatedAt = s.now();
    s.sales.insert(sale.id, sale);
    // The reply goes in the envelope with a timestamp in its extra object, and it includes the
    // customer's credit computed after the sale is stored.
    return ApiReply::envelope(
        true,
        QJsonObject{{QStringLiteral("sale"), saleJson(sale, s, true, true)},
                    {QStringLiteral("customer_credit"), customerCreditJson(*customer, s)}},
        QStringLiteral("Venda fiada criada com sucesso"),
        QJsonObject{{QStringLiteral("timestamp"), dateTimeText(s.now())}});
}

}  // namespace

// Each route needs a signed-in session and holds a pointer to backend, which must outlive routes.
// The create, finish, cancel and credit handlers also check the sales-section permission
// themselves.
void registerRoutes(RouteTable& routes, Backend& backend) {
    Backend* b = &backend;
    routes.add("POST", QStringLiteral("create_sale.php"), Access::SignedIn,
               [b](ApiRequest& r) { return createSale(*b, r); });
    routes.add("POST", QStringLiteral("finish_sale.php"), Access::SignedIn,
               [b](ApiRequest& r) { return finishSale(*b, r); });
    routes.add("POST", QStringLiteral("cancel_sale.php"), Access::SignedIn,
               [b](ApiRequest& r) { return cancelOrDelete(*b, r); });
    routes.add("GET", QStringLiteral("list_sales.php"), Access::SignedIn,
               [b](ApiRequest& r) { return listSales(*b, r); });
    routes.add("GET", QStringLiteral("get_sale.php/{}"), Access::SignedIn,
               [b](ApiRequest& r) { return getSale(*b, r); });
    routes.add("POST", QStringLiteral("send_sale_receipt.php"), Access::SignedIn,
               [b](ApiRequest& r) { return sendReceipt(*b, r); });
    routes.add("POST", QStringLiteral("create_fiado_sale"), Access::SignedIn,
               [b](ApiRequest& r) { return createFiadoSale(*b, r); });
}

}  // namespace devbackend::sale_routes
