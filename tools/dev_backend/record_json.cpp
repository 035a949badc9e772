/*
 * Turns the backend's in-memory records into the JSON objects sent to the client. Every builder
 * only reads the state, and several look up related records in BackendState to add names, phones,
 * counts and daily totals. Empty text goes out as null or is left out, flags as 0 or 1, times as
 * local "yyyy-MM-dd HH:mm:ss" text and dates as "yyyy-MM-dd". This keeps each shape in the form
 * the client's readers accept.
 */
#include "record_json.h"

#include <QJsonArray>

#include "backend_state.h"

namespace devbackend {

namespace {

// An empty string becomes JSON null, so an empty value and an unset one look the same to the
// client.
QJsonValue textOrNull(const QString& s) {
    return s.isEmpty() ? QJsonValue() : QJsonValue(s);
}

template <typename T>
QJsonValue optionalValue(const std::optional<T>& v) {
    return v ? QJsonValue(*v) : QJsonValue();
}

// Flags go out as the integers 0 and 1: every reader on the client accepts 1,
// while some do not accept JSON true.
QJsonValue flag(bool b) {
    return b ? 1 : 0;
}

// Unlike textOrNull, this leaves the key out entirely when the value is empty.
void putIfPresent(QJsonObject& o, const QString& key, const QString& value) {
    if (!value.isEmpty()) o.insert(key, value);
}

}  // namespace

QString dateTimeText(const QDateTime& time) {
    // Converted to local time first and written without a zone, so the text depends on the
    // machine's time zone.
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString dateText(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// Company fields are added only when the user's company exists in the state; a missing company
// leaves them out instead of failing.
QJsonObject userJson(const User& user, const BackendState& state) {
    QJsonObject o{{QStringLiteral("id"), user.id},
                  {QStringLiteral("name"), user.name},
                  {QStringLiteral("email"), user.email},
                  {QStringLiteral("user_type"), user.userType},
                  {QStringLiteral("is_active"), flag(user.active)},
                  {QStringLiteral("company_id"), user.companyId},
                  {QStringLiteral("created_at"), dateTimeText(user.createdAt)},
                  {QStringLiteral("updated_at"), dateTimeText(user.updatedAt)}};
    // Text keys are left out rather than sent as null: the client's user
    // mapping refuses a null where it expects text.
    putIfPresent(o, QStringLiteral("photo_path"), user.photoPath);
    // Left out, not sent as null, when there is no last login.
    if (user.lastLogin) o.insert(QStringLiteral("last_login"), dateTimeText(*user.lastLogin));
    auto company = state.companies.find(user.companyId);
    if (company != state.companies.end()) {
        putIfPresent(o, QStringLiteral("company_name"), company->name);
        putIfPresent(o, QStringLiteral("company_trade_name"), company->tradeName);
        putIfPresent(o, QStringLiteral("subdomain"), company->subdomain);
        putIfPresent(o, QStringLiteral("plan_type"), company->planType);
    }
    return o;
}

QJsonObject companyJson(const Company& company, const BackendState& state) {
    QJsonObject o{{QStringLiteral("id"), company.id},
                  {QStringLiteral("name"), company.name},
                  {QStringLiteral("plan_type"), company.planType},
                  {QStringLiteral("max_users"), company.maxUsers},
                  {QStringLiteral("max_products"), company.maxProducts},
                  {QStringLiteral("is_active"), flag(company.active)},
                  {QStringLiteral("created_at"), dateTimeText(company.createdAt)},
                  {QStringLiteral("updated_at"), dateTimeText(company.updatedAt)}};
    putIfPresent(o, QStringLiteral("trade_name"), company.tradeName);
    putIfPresent(o, QStringLiteral("subdomain"), company.subdomain);
    putIfPresent(o, QStringLiteral("cnpj"), company.cnpj);
    putIfPresent(o, QStringLiteral("cpf"), company.cpf);
    putIfPresent(o, QStringLiteral("email"), company.email);
    putIfPresent(o, QStringLiteral("phone"), company.phone);
    putIfPresent(o, QStringLiteral("address"), company.address);
    putIfPresent(o, QStringLiteral("city"), company.city);
    putIfPresent(o, QStringLiteral("state"), company.state);
    putIfPresent(o, QStringLiteral("zip_code"), company.zipCode);
    putIfPresent(o, QStringLiteral("logo_path"), company.logoPath);

    // The stats scan the whole state on every call, so the cost grows with the number of users,
    // products, customers and sales.
    qint64 users = 0, products = 0, customers = 0, salesToday = 0;
    double revenueToday = 0;
    const QDate today = state.now().date();
    // Users and customers count only when active, while products count whether active or not.
    for (const User& u : state.users)
        if (u.companyId == company.id && u.active) ++users;
    for (const Product& p : state.products)
        if (p.companyId == company.id) ++products;
    for (const Customer& c : state.customers)
        if (c.companyId == company.id && c.active) ++customers;
    for (const Sale& s : state.sales) {
        // Only completed sales dated on the state's current day count. Two such sales of 10.10 and
        // 5.25 give sales_today 2 and revenue_today 15.35 after roundCents.
        if (s.companyId != company.id || s.status != QLatin1String("completed")) continue;
        if (s.saleDate.date() != today) continue;
        ++salesToday;
        revenueToday += s.finalAmount;
    }
    o.insert(QStringLiteral("stats"),
             QJsonObject{{QStringLiteral("total_users"), users},
                         {QStringLiteral("total_products"), products},
                         {QStringLiteral("total_customers"), customers},
                         {QStringLiteral("sales_today"), salesToday},
                         {QStringLiteral("revenue_today"), roundCents(revenueToday)}});
    return o;
}

QJsonObject categoryJson(const Category& category) {
    // An unset description goes out as null, while is_active uses the 0/1 form.
    return QJsonObject{{QStringLiteral("id"), category.id},
                       {QStringLiteral("company_id"), category.companyId},
                       {QStringLiteral("name"), category.name},
                       {QStringLiteral("description"), optionalValue(category.description)},
                       {QStringLiteral("is_active"), flag(category.active)},
                       {QStringLiteral("created_at"), dateTimeText(category.createdAt)},
                       {QStringLiteral("updated_at"), dateTimeText(category.updatedAt)}};
}

QJsonObject gridJson(const Grid& grid) {
    // A Grid is passed where a Category is expected, so the grid carries every category key before
    // values_count is added.
    QJsonObject o = categoryJson(grid);
    qint64 active = 0;
    // Only active values count, so a grid with three values, one of them inactive, reports 2.
    for (const GridValue& v : grid.values)
        if (v.active) ++active;
    o.insert(QStringLiteral("values_count"), active);
    return o;
}

QJsonObject gridValueJson(const GridValue& value, qint64 gridId) {
    return QJsonObject{{QStringLiteral("id"), value.id},
                       {QStringLiteral("grid_id"), gridId},
                       {QStringLiteral("value"), value.value},
                       {QStringLiteral("is_active"), flag(value.active)}};
}

QJsonObject productJson(const Product& p, const BackendState& state) {
    // Unlike the user and company builders, empty text here goes out as null instead of being left
    // out. category_name comes from state.categoryName and is null when that gives empty text.
    return QJsonObject{{QStringLiteral("id"), p.id},
                       {QStringLiteral("company_id"), p.companyId},
                       {QStringLiteral("sku"), textOrNull(p.sku)},
                       {QStringLiteral("name"), p.name},
                       {QStringLiteral("description"), textOrNull(p.description)},
                       {QStringLiteral("barcode"), textOrNull(p.barcode)},
                       {QStringLiteral("category_id"), optionalValue(p.categoryId)},
                       {QStringLiteral("category_name"),
                        textOrNull(state.categoryName(p.companyId, p.categoryId))},
                       {QStringLiteral("purchase_price"), p.purchasePrice},
                       {QStringLiteral("sale_price"), p.salePrice},
                       {QStringLiteral("stock_quantity"), p.stockQuantity},
                       {QStringLiteral("min_stock"), p.minStock},
                       {QStringLiteral("max_stock"), optionalValue(p.maxStock)},
                       {QStringLiteral("photo_path"), textOrNull(p.photoPath)},
                       {QStringLiteral("supplier_id"), optionalValue(p.supplierId)},
                       {QStringLiteral("is_active"), flag(p.active)},
                       {QStringLiteral("is_kit"), flag(p.kit)},
                       {QStringLiteral("has_grid"), flag(p.hasGrid)},
                       {QStringLiteral("weight"), optionalValue(p.weight)},
                       {QStringLiteral("dimensions"), textOrNull(p.dimensions)},
                       {QStringLiteral("notes"), textOrNull(p.notes)},
                       {QStringLiteral("endereco_estoque"), textOrNull(p.enderecoEstoque)},
                       {QStringLiteral("expiry_date"),
                        p.expiryDate ? QJsonValue(dateText(*p.expiryDate)) : QJsonValue()},
                       {QStringLiteral("batch_number"), textOrNull(p.batchNumber)},
                       {QStringLiteral("created_at"), dateTimeText(p.createdAt)},
                       {QStringLiteral("updated_at"), dateTimeText(p.updatedAt)}};
}

QJsonObject movementJson(const StockMovement& m, const BackendState& state) {
    // The product may no longer be in the state; its name and SKU then go out as null instead of
    // failing.
    auto product = state.products.find(m.productId);
    const bool known = product != state.products.end();
    return QJsonObject{
        {QStringLiteral("id"), m.id},
        {QStringLiteral("company_id"), m.companyId},
        {QStringLiteral("product_id"), m.productId},
        {QStringLiteral("variation_id"), QJsonValue()},
        {QStringLiteral("movement_type"), m.type},
        {QStringLiteral("quantity"), m.quantity},
        {QStringLiteral("previous_quantity"), m.previousQuantity},
        {QStringLiteral("new_quantity"), m.newQuantity},
        {QStringLiteral("reason"), textOrNull(m.reason)},
        {QStringLiteral("reference_id"), optionalValue(m.referenceId)},
        {QStringLiteral("reference_type"), textOrNull(m.referenceType)},
        {QStringLiteral("user_id"), m.userId},
        {QStringLiteral("created_at"), dateTimeText(m.createdAt)},
        {QStringLiteral("product_name"), known ? QJsonValue(product->name) : QJsonValue()},
        {QStringLiteral("product_sku"), known ? textOrNull(product->sku) : QJsonValue()},
        {QStringLiteral("variation_name"), QJsonValue()},
        {QStringLiteral("user_name"), textOrNull(state.userName(m.userId))}};
}

// withItems and withPayments decide whether the item and payment arrays are attached.
QJsonObject saleJson(const Sale& s, const BackendState& state, bool withItems, bool withPayments) {
    QString customerPhone;
    // customer_phone stays empty, and so goes out as null, when the sale has no customer or the
    // customer is no longer in the state.
    if (s.customerId) {
        auto c = state.customers.find(*s.customerId);
        if (c != state.customers.end()) customerPhone = c->phone;
    }
    // items_count and payments_count are always present, even when the arrays themselves are left
    // out.
    QJsonObject o{{QStringLiteral("id"), s.id},
                  {QStringLiteral("company_id"), s.companyId},
                  {QStringLiteral("customer_id"), optionalValue(s.customerId)},
                  {QStringLiteral("customer_name"), textOrNull(state.customerName(s.customerId))},
                  {QStringLiteral("customer_cpf"), textOrNull(s.customerCpf)},
                  {QStringLiteral("customer_phone"), textOrNull(customerPhone)},
                  {QStringLiteral("user_id"), s.userId},
                  {QStringLiteral("user_name"), textOrNull(state.userName(s.userId))},
                  {QStringLiteral("total_amount"), s.totalAmount},
                  {QStringLiteral("discount_amount"), s.discountAmount},
                  {QStringLiteral("additional_amount"), s.additionalAmount},
                  {QStringLiteral("final_amount"), s.finalAmount},
                  {QStringLiteral("total_paid"), s.totalPaid()},
                  {QStringLiteral("remaining_amount"), s.remainingAmount()},
                  {QStringLiteral("status"), s.status},
                  {QStringLiteral("payment_status"), s.paymentStatus},
                  {QStringLiteral("is_fiado"), flag(s.fiado)},
                  {QStringLiteral("sale_date"), dateTimeText(s.saleDate)},
                  {QStringLiteral("notes"), textOrNull(s.notes)},
                  {QStringLiteral("created_at"), dateTimeText(s.createdAt)},
                  {QStringLiteral("updated_at"), dateTimeText(s.updatedAt)},
                  {QStringLiteral("items_count"), s.items.size()},
                  {QStringLiteral("payments_count"), s.payments.size()}};
    if (withItems) {
        QJsonArray items;
        for (const SaleLine& l : s.items) {
            // total_price is derived rather than stored: a unit price of 2.50 and a quantity of 3
            // give 7.5 after roundCents. updated_at repeats the line's createdAt.
            items.append(QJsonObject{
                {QStringLiteral("id"), l.id},
                {QStringLiteral("sale_id"), s.id},
                {QStringLiteral("product_id"), l.productId},
                {QStringLiteral("product_name"), l.productName},
                {QStringLiteral("sku"), textOrNull(l.sku)},
                {QStringLiteral("product_barcode"), textOrNull(l.barcode)},
                {QStringLiteral("quantity"), l.quantity},
                {QStringLiteral("unit_price"), l.unitPrice},
                {QStringLiteral("total_price"), roundCents(l.unitPrice * double(l.quantity))},
                {QStringLiteral("created_at"), dateTimeText(l.createdAt)},
                {QStringLiteral("updated_at"), dateTimeText(l.createdAt)}});
        }
        o.insert(QStringLiteral("items"), items);
    }
    if (withPayments) {
        QJsonArray payments;
        for (const SalePayment& p : s.payments) {
            QJsonObject po{{QStringLiteral("id"), p.id},
                           {QStringLiteral("sale_id"), s.id},
                           {QStringLiteral("payment_method"), p.method},
                           {QStringLiteral("amount"), p.amount},
                           {QStringLiteral("installments"), p.installments},
                           {QStringLiteral("notes"), textOrNull(p.notes)},
                           {QStringLiteral("amount_paid"), optionalValue(p.amountPaid)},
                           {QStringLiteral("change"), optionalValue(p.change)},
                           {QStringLiteral("created_at"), dateTimeText(p.createdAt)}};
            // The provider payment id key appears only on payments that have one.
            if (!p.providerPaymentId.isEmpty())
                po.insert(QStringLiteral("mercadopago_payment_id"), p.providerPaymentId);
            payments.append(po);
        }
        o.insert(QStringLiteral("payments"), payments);
    }
    return o;
}

QJsonObject customerCreditJson(const Customer& customer, const BackendState& state) {
    // available_credit is the limit minus the used credit, floored at 0 and rounded: a limit of
    // 100 with 130 used gives 0, not -30. used_credit itself is sent unrounded.
    const double used = state.usedCredit(customer.id);
    return QJsonObject{{QStringLiteral("customer_id"), customer.id},
                       {QStringLiteral("credit_limit"), customer.creditLimit},
                       {QStringLiteral("used_credit"), used},
                       {QStringLiteral("available_credit"),
                        roundCents(std::max(0.0, customer.creditLimit - used))}};
}

}  // namespace devbackend
