// Customers and their store credit: the paged list, one customer, create,
// update and (soft) delete, the credit summary, open credit sales, the
// purchase history and payments spread over several credit sales.
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>

#include "json_input.h"
#include "record_json.h"
#include "route_helpers.h"

namespace devbackend::customer_routes {

namespace {

// The upper bound accepted for any id read from the query or the body.
constexpr qint64 kMaxId = 1'000'000'000'000;
constexpr double kMaxAmount = 1e9;
// Half a cent: amounts at or below this count as zero, which absorbs floating-point leftovers, so
// a remaining 0.004 is treated as paid off.
constexpr double kCent = 0.005;
constexpr int kDaysToPay = 30;  // a credit sale is overdue after this many days
// The payment method must match one of these exactly, case included.
const QStringList kPaymentMethods{"dinheiro", "cartao_credito", "cartao_debito",
                                  "pix",      "transferencia",  "outro"};

void requireCustomersSection(Backend& backend, const ApiRequest& request) {
    requirePermission(backend, request, QStringLiteral("clientes"));
}

// Keeps only the ASCII digits, so "111.222.333-44" becomes "11122233344" and "01310-100" becomes
// "01310100".
QString digitsOf(const QString& text) {
    QString digits;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9') digits.append(c);
    return digits;
}

// Empty text goes out as JSON null instead of an empty string.
QJsonValue textOrNull(const QString& text) {
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// Replies of these endpoints carry their records at the top level, beside "success".
ApiReply topLevel(QJsonObject members) {
    members.insert(QStringLiteral("success"), true);
    return ApiReply::raw(QJsonDocument(members).toJson(QJsonDocument::Compact),
                         "application/json; charset=utf-8");
}

// A sale is open credit only when it is fiado, belongs to this customer, is not cancelled and
// still owes more than half a cent.
bool isOpenCredit(const Sale& sale, qint64 customerId) {
    return sale.fiado && sale.customerId == customerId &&
           sale.status != QLatin1String("cancelled") && sale.remainingAmount() > kCent;
}

// Counts calendar days since the sale date minus the 30-day term and never goes below zero: a sale
// 41 days old is 11 days overdue, and a sale 20 days old is 0.
qint64 daysOverdue(const Sale& sale, const QDateTime& now) {
    const qint64 days = sale.saleDate.date().daysTo(now.date());
    return std::max<qint64>(0, days - kDaysToPay);
}

// Scans every sale to count open credit, so building a page costs page size times the number of
// sales. is_active is sent as 1 or 0.
QJsonObject customerJson(const Customer& c, const BackendState& s) {
    qint64 openSales = 0;
    for (const Sale& sale : s.sales)
        if (isOpenCredit(sale, c.id)) ++openSales;
    return QJsonObject{
        {QStringLiteral("id"), c.id},
        {QStringLiteral("company_id"), c.companyId},
        {QStringLiteral("name"), c.name},
        {QStringLiteral("email"), textOrNull(c.email)},
        {QStringLiteral("phone"), textOrNull(c.phone)},
        {QStringLiteral("document"), textOrNull(c.document)},
        {QStringLiteral("document_type"), c.documentType},
        {QStringLiteral("address"), textOrNull(c.address)},
        {QStringLiteral("city"), textOrNull(c.city)},
        {QStringLiteral("state"), textOrNull(c.state)},
        {QStringLiteral("zip_code"), textOrNull(c.zipCode)},
        {QStringLiteral("birth_date"),
         c.birthDate ? QJsonValue(dateText(*c.birthDate)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("credit_limit"), c.creditLimit},
        {QStringLiteral("pending_debt"), s.usedCredit(c.id)},
        {QStringLiteral("pending_sales_count"), openSales},
        {QStringLiteral("is_active"), c.active ? 1 : 0},
        {QStringLiteral("created_at"), dateTimeText(c.createdAt)},
        {QStringLiteral("updated_at"), dateTimeText(c.updatedAt)}};
}

// A soft-deleted customer is treated as missing, so every read, update, delete and credit action
// gets 404 for it.
Customer& requireCustomer(BackendState& s, const ApiRequest& request, qint64 id) {
    Customer* c = s.customer(request.signedIn().companyId, id);
    if (!c || !c->active) throw HttpError{404, QStringLiteral("Cliente não encontrado")};
    return *c;
}

// The parameter is read with a default of 0, so a missing parameter and an explicit 0 both give
// the same 400.
qint64 requiredQueryId(const ApiRequest& request, const QString& key) {
    const qint64 id = queryInteger(request, key, 0, 0, kMaxId);
    if (id == 0) throw HttpError{400, QStringLiteral("Parâmetro %1 é obrigatório").arg(key)};
    return id;
}

// The editable fields of a create or update body; a refusal the user should
// read comes back as its message.
std::optional<QString> readEditable(const BodyReader& r, const BackendState& s, Customer& c) {
    const std::optional<QString> name = r.optionalText(QStringLiteral("name"), 200);
    // A missing name is a readable refusal, not a 422.
    if (!name) return QStringLiteral("Nome é obrigatório");
    c.name = *name;
    c.email = r.optionalText(QStringLiteral("email"), 254).value_or(QString());
    if (!c.email.isEmpty() && !looksLikeEmail(c.email)) return QStringLiteral("Email inválido");
    c.phone = r.optionalText(QStringLiteral("phone"), 30).value_or(QString());
    c.documentType =
        r.optionalText(QStringLiteral("document_type"), 10).value_or(QStringLiteral("cpf"));
    if (c.documentType != u"cpf" && c.documentType != u"cnpj")
        throw HttpError{422, BodyReader::invalid(QStringLiteral("document_type"))};
    // The length check runs on the digits only: a CPF needs 11 and a CNPJ 14, whatever punctuation
    // was sent.
    c.document = digitsOf(r.optionalText(QStringLiteral("document"), 30).value_or(QString()));
    if (!c.document.isEmpty()) {
        if (c.documentType == u"cpf" && c.document.size() != 11)
            return QStringLiteral("CPF inválido");
        if (c.documentType == u"cnpj" && c.document.size() != 14)
            return QStringLiteral("CNPJ inválido");
        // Only active customers of the same company, other than this one, reserve a document, so
        // the document of a deleted customer can be reused.
        const bool taken =
            std::any_of(s.customers.begin(), s.customers.end(), [&](const Customer& o) {
                return o.companyId == c.companyId && o.id != c.id && o.active &&
                       o.document == c.document;
            });
        if (taken) return QStringLiteral("Documento já cadastrado para outro cliente");
    }
    c.address = r.optionalText(QStringLiteral("address"), 500).value_or(QString());
    c.city = r.optionalText(QStringLiteral("city"), 120).value_or(QString());
    c.state = r.optionalText(QStringLiteral("state"), 2).value_or(QString());
    c.zipCode = digitsOf(r.optionalText(QStringLiteral("zip_code"), 20).value_or(QString()));
    if (!c.zipCode.isEmpty() && c.zipCode.size() != 8) return QStringLiteral("CEP inválido");
    c.birthDate = r.optionalDate(QStringLiteral("birth_date"));
    // The credit limit is rounded to cents and defaults to 0 when left out.
    c.creditLimit =
        roundCents(r.optionalNumber(QStringLiteral("credit_limit"), 0, kMaxAmount).value_or(0));
    return std::nullopt;
}

ApiReply listOrFind(Backend& backend, ApiRequest& request) {
    BackendState& s = backend.state;
    // With an "id" query the handler returns that single customer and ignores the paging
    // parameters.
    if (request.hasQuery(QStringLiteral("id"))) {
        const Customer& c =
            requireCustomer(s, request, requiredQueryId(request, QStringLiteral("id")));
        return topLevel({{QStringLiteral("customer"), customerJson(c, s)}});
    }
    // The page defaults to 1 and the limit to 20, and the limit never goes above 100.
    const qint64 page = queryInteger(request, QStringLiteral("page"), 1, 1, 1'000'000);
    const qint64 limit = queryInteger(request, QStringLiteral("limit"), 20, 1, 100);
    const QString search = request.queryValue(QStringLiteral("search")).trimmed();
    const QString searchDigits = digitsOf(search);
    // Keys are worked out once per customer: thousands of them are sorted per page.
    QList<std::pair<QString, const Customer*>> keyed;
    for (const Customer& c : s.customers) {
        if (c.companyId != request.signedIn().companyId || !c.active) continue;
        // Name and email match on a case-insensitive substring; the document is searched only when
        // the search text is all digits, so "123" can match a document but "12-3" cannot.
        if (!search.isEmpty() && !c.name.contains(search, Qt::CaseInsensitive) &&
            !c.email.contains(search, Qt::CaseInsensitive) &&
            !(searchDigits.size() == search.size() && c.document.contains(searchDigits)))
            continue;
        keyed.append({sortKey(c.name), &c});
    }
    // The sort is stable, so customers whose names have equal keys keep the order of the map.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<const Customer*> found;
    found.reserve(keyed.size());
    for (const auto& entry : std::as_const(keyed)) found.append(entry.second);
    const qint64 total = found.size();
    QJsonArray customers;
    // Page 3 with a limit of 20 takes indexes 40 to 59; a page past the end gives an empty list
    // and is not an error.
    for (qint64 i = (page - 1) * limit; i < std::min(total, page * limit); ++i)
        customers.append(customerJson(*found.at(i), s));
    // Rounds up: 41 customers at 20 per page give 3 pages, and 0 customers give 0.
    const qint64 totalPages = (total + limit - 1) / limit;
    return topLevel(
        {{QStringLiteral("customers"), customers},
         {QStringLiteral("pagination"), QJsonObject{{QStringLiteral("current_page"), page},
                                                    {QStringLiteral("per_page"), limit},
                                                    {QStringLiteral("total"), total},
                                                    {QStringLiteral("total_pages"), totalPages}}}});
}

// The id is assigned only after readEditable accepts the body, and the reply carries just the new
// id.
ApiReply create(Backend& backend, ApiRequest& request) {
    requireCustomersSection(backend, request);
    BackendState& s = backend.state;
    const BodyReader r(request.jsonBody());
    Customer c;
    c.companyId = request.signedIn().companyId;
    if (const auto refusal = readEditable(r, s, c)) return ApiReply::refused(*refusal);
    c.id = BackendState::nextId(s.customers);
    c.createdAt = c.updatedAt = s.now();
    s.customers.insert(c.id, c);
    return topLevel({{QStringLiteral("customer_id"), c.id},
                     {QStringLiteral("message"), QStringLiteral("Cliente criado com sucesso")}});
}

ApiReply update(Backend& backend, ApiRequest& request) {
    requireCustomersSection(backend, request);
    BackendState& s = backend.state;
    const BodyReader r(request.jsonBody());
    // The copy keeps the stored id, so the document check in readEditable skips this customer's
    // own record.
    Customer& stored = requireCustomer(s, request, r.integer(QStringLiteral("id"), 1, kMaxId));
    Customer c = stored;
    if (const auto refusal = readEditable(r, s, c)) return ApiReply::refused(*refusal);
    c.updatedAt = s.now();
    stored = c;
    return topLevel(
        {{QStringLiteral("message"), QStringLiteral("Cliente atualizado com sucesso")}});
}

ApiReply remove(Backend& backend, ApiRequest& request) {
    requireCustomersSection(backend, request);
    BackendState& s = backend.state;
    const BodyReader r(request.jsonBody());
    Customer& c = requireCustomer(s, request, r.integer(QStringLiteral("id"), 1, kMaxId));
    // A customer who still owes more than half a cent cannot be deleted.
    if (s.usedCredit(c.id) > kCent)
        return ApiReply::refused(QStringLiteral("Cliente possui débitos pendentes"));
    // Past sales keep naming the customer: it is hidden, not erased.
    c.active = false;
    c.updatedAt = s.now();
    return topLevel({{QStringLiteral("message"), QStringLiteral("Cliente excluído com sucesso")}});
}

// There is no status filter, so cancelled sales are listed and added into the totals. Sales whose
// paymentStatus is neither completed nor pending count only toward total_sales. The list is
// ordered newest first.
QJsonObject historyData(const BackendState& s, qint64 customerId) {
    QList<const Sale*> sales;
    for (const Sale& sale : s.sales)
        if (sale.customerId == customerId) sales.append(&sale);
    std::sort(sales.begin(), sales.end(),
              [](const Sale* a, const Sale* b) { return a->saleDate > b->saleDate; });
    QJsonArray list;
    qint64 completed = 0, pending = 0;
    double amount = 0, paid = 0, remaining = 0;
    for (const Sale* sale : sales) {
        QJsonObject o = saleJson(*sale, s, true, true);
        o.insert(QStringLiteral("days_overdue"),
                 isOpenCredit(*sale, customerId) ? daysOverdue(*sale, s.now()) : 0);
        list.append(o);
        if (sale->paymentStatus == u"completed") ++completed;
        if (sale->paymentStatus == u"pending") ++pending;
        amount += sale->finalAmount;
        paid += sale->totalPaid();
        remaining += sale->remainingAmount();
    }
    return QJsonObject{{QStringLiteral("sales_history"), list},
                       {QStringLiteral("summary"),
                        QJsonObject{{QStringLiteral("total_sales"), sales.size()},
                                    {QStringLiteral("completed_sales"), completed},
                                    {QStringLiteral("pending_sales"), pending},
                                    {QStringLiteral("total_amount"), roundCents(amount)},
                                    {QStringLiteral("total_paid"), roundCents(paid)},
                                    {QStringLiteral("total_remaining"), roundCents(remaining)}}}};
}

ApiReply creditRead(Backend& backend, ApiRequest& request) {
    BackendState& s = backend.state;
    const QString action = request.queryValue(QStringLiteral("action"));
    // The customer is resolved before the action is read, so a bad customer id answers 404 or 400
    // even when the action is unknown.
    const Customer& c =
        requireCustomer(s, request, requiredQueryId(request, QStringLiteral("customer_id")));
    if (action == u"check_credit")
        return ApiReply::ok(QJsonObject{{QStringLiteral("credit"), customerCreditJson(c, s)}});
    if (action == u"pending_sales") {
        QList<const Sale*> open;
        for (const Sale& sale : s.sales)
            if (isOpenCredit(sale, c.id)) open.append(&sale);
        // Oldest first, the same order in which payDebts settles debts.
        std::sort(open.begin(), open.end(),
                  [](const Sale* a, const Sale* b) { return a->saleDate < b->saleDate; });
        QJsonArray list;
        for (const Sale* sale : open)
            list.append(QJsonObject{{QStringLiteral("id"), sale->id},
                                    {QStringLiteral("sale_date"), dateTimeText(sale->saleDate)},
                                    {QStringLiteral("final_amount"), sale->finalAmount},
                                    {QStringLiteral("total_paid"), sale->totalPaid()},
                                    {QStringLiteral("remaining_amount"), sale->remainingAmount()},
                                    {QStringLiteral("days_overdue"), daysOverdue(*sale, s.now())},
                                    {QStringLiteral("notes"), textOrNull(sale->notes)},
                                    {QStringLiteral("payment_method"), QStringLiteral("fiado")}});
        return ApiReply::ok(QJsonObject{{QStringLiteral("pending_sales"), list}});
    }
    if (action == u"sales_history") return ApiReply::ok(historyData(s, c.id));
    throw HttpError{400, QStringLiteral("Ação inválida")};
}

ApiReply generalHistory(Backend& backend, ApiRequest& request) {
    BackendState& s = backend.state;
    const Customer& c =
        requireCustomer(s, request, requiredQueryId(request, QStringLiteral("customer_id")));
    return ApiReply::ok(historyData(s, c.id));
}

// One amount spread over the listed credit sales, oldest first.
ApiReply payDebts(Backend& backend, ApiRequest& request) {
    requireCustomersSection(backend, request);
    BackendState& s = backend.state;
    const Session& session = request.signedIn();
    const BodyReader r(request.jsonBody());
    if (r.optionalText(QStringLiteral("action"), 40).value_or(QString()) != u"pay_multiple_debts")
        throw HttpError{400, QStringLiteral("Ação inválida")};
    // Every id is checked before any payment is recorded, so one bad id refuses the whole request
    // and nothing changes.
    const QJsonArray ids = r.list(QStringLiteral("sale_ids"));
    if (ids.isEmpty() || ids.size() > 1000)
        return ApiReply::refused(QStringLiteral("Selecione ao menos uma venda"));
    const double amount = roundCents(r.number(QStringLiteral("payment_amount"), 0.01, kMaxAmount));
    const QString method = r.text(QStringLiteral("payment_method"), 40);
    if (!kPaymentMethods.contains(method))
        return ApiReply::refused(QStringLiteral("Forma de pagamento inválida"));
    const QString notes = r.optionalText(QStringLiteral("notes"), 1000).value_or(QString());

    QList<Sale*> sales;
    for (const QJsonValue& v : ids) {
        // Ids must be whole JSON numbers of at least 1; a string such as "5" fails because it is
        // not a double.
        const double id = v.toDouble(-1);
        if (!v.isDouble() || id < 1 || std::floor(id) != id)
            throw HttpError{422, BodyReader::invalid(QStringLiteral("sale_ids"))};
        Sale* sale = s.sale(session.companyId, qint64(id));
        // The sale must belong to the caller's company and be open credit, checked against the
        // sale's own customer.
        if (!sale || !sale->customerId || !isOpenCredit(*sale, *sale->customerId))
            return ApiReply::refused(
                QStringLiteral("Venda #%1 não está em aberto").arg(qint64(id)));
        // A repeated id is paid once.
        if (!sales.contains(sale)) sales.append(sale);
    }
    std::sort(sales.begin(), sales.end(),
              [](const Sale* a, const Sale* b) { return a->saleDate < b->saleDate; });

    double left = amount;
    // The payment ids run on consecutively across every sale paid in this call.
    qint64 paymentId = s.nextPaymentId();
    QJsonArray processed;
    // Worked case: 150 over A owing 100 (older) and B owing 80 pays A 100, completing it, then
    // pays B 50, leaving 30 on B. With 200 instead, A gets 100, B gets 80, total_payment is 180
    // and remaining_payment is 20.
    for (Sale* sale : sales) {
        // Once the amount is used up the loop stops, and the later sales are left out of
        // processed_sales.
        if (left <= kCent) break;
        const double part = roundCents(std::min(left, sale->remainingAmount()));
        SalePayment p;
        p.id = paymentId++;
        p.method = method;
        p.amount = part;
        p.notes = notes;
        p.createdAt = s.now();
        sale->payments.append(p);
        sale->updatedAt = s.now();
        left = roundCents(left - part);
        // A sale is marked completed when its remaining amount drops to half a cent or less. Its
        // stock is lowered only if it was not already lowered and stockShortage reports nothing;
        // otherwise the sale completes with the stock unchanged.
        if (sale->remainingAmount() <= kCent) {
            sale->paymentStatus = QStringLiteral("completed");
            // The goods left on credit; the stock follows once the debt is paid.
            if (!sale->stockLowered && s.stockShortage(*sale).isEmpty())
                s.lowerStockForSale(*sale, session.userId);
        }
        processed.append(QJsonObject{{QStringLiteral("sale_id"), sale->id},
                                     {QStringLiteral("amount_paid"), part},
                                     {QStringLiteral("remaining_amount"), sale->remainingAmount()},
                                     {QStringLiteral("payment_status"), sale->paymentStatus},
                                     // what the client counts: paid off or partly paid
                                     {QStringLiteral("status"), sale->paymentStatus}});
    }
    return ApiReply::ok(QJsonObject{{QStringLiteral("processed_sales"), processed},
                                    {QStringLiteral("total_payment"), roundCents(amount - left)},
                                    {QStringLiteral("remaining_payment"), left}},
                        QStringLiteral("Pagamento processado com sucesso"));
}

ApiReply updateLimit(Backend& backend, ApiRequest& request) {
    requireCustomersSection(backend, request);
    BackendState& s = backend.state;
    const BodyReader r(request.jsonBody());
    if (r.optionalText(QStringLiteral("action"), 40).value_or(QString()) != u"update_credit_limit")
        throw HttpError{400, QStringLiteral("Ação inválida")};
    Customer& c = requireCustomer(s, request, r.integer(QStringLiteral("customer_id"), 1, kMaxId));
    // The new limit is not compared with the pending debt.
    c.creditLimit = roundCents(r.number(QStringLiteral("credit_limit"), 0, kMaxAmount));
    c.updatedAt = s.now();
    return ApiReply::ok(QJsonObject{{QStringLiteral("credit"), customerCreditJson(c, s)}},
                        QStringLiteral("Limite atualizado com sucesso"));
}

}  // namespace

// One path serves several handlers, told apart by the HTTP method.
void registerRoutes(RouteTable& routes, Backend& backend) {
    Backend* b = &backend;
    routes.add("GET", QStringLiteral("customers.php"), Access::SignedIn,
               [b](ApiRequest& r) { return listOrFind(*b, r); });
    routes.add("POST", QStringLiteral("customers.php"), Access::SignedIn,
               [b](ApiRequest& r) { return create(*b, r); });
    routes.add("PUT", QStringLiteral("customers.php"), Access::SignedIn,
               [b](ApiRequest& r) { return update(*b, r); });
    routes.add("DELETE", QStringLiteral("customers.php"), Access::SignedIn,
               [b](ApiRequest& r) { return remove(*b, r); });
    routes.add("GET", QStringLiteral("customer_credit"), Access::SignedIn,
               [b](ApiRequest& r) { return creditRead(*b, r); });
    routes.add("POST", QStringLiteral("customer_credit"), Access::SignedIn,
               [b](ApiRequest& r) { return payDebts(*b, r); });
    routes.add("PUT", QStringLiteral("customer_credit"), Access::SignedIn,
               [b](ApiRequest& r) { return updateLimit(*b, r); });
    routes.add("GET", QStringLiteral("sales_history"), Access::SignedIn,
               [b](ApiRequest& r) { return generalHistory(*b, r); });
}

}  // namespace devbackend::customer_routes
