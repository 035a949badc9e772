/*
 * Carries out CustomerService's backend calls. Each public method builds a path and a JSON body,
 * then passes request a Rules set for how the operation words its failures and a function that
 * reads the reply. request runs exchange, which takes the bearer token, checks the API root, sends
 * the request and accepts only status 200 with a JSON object whose "success" is true; the reader
 * then runs on that object, and a failure in either step is rethrown as "<wrap>: <inner text>".
 * For methods other than GET, a failure where the backend may still have acted throws
 * OutcomeUnknownException instead of AppException.
 */
#include "services/customer_service.h"

#include <QStringDecoder>
#include <QUrl>
#include <optional>

#include "services/api_service.h"
#include "services/app_config.h"
#include "utils/app_exception.h"
#include "utils/format_exception.h"
#include "utils/json_readers.h"
#include "utils/json_type_error.h"
#include "utils/outcome.h"

namespace {

// exchange appends these paths to AppConfig::apiRoot(); queryOf adds the queries.
const QString kCustomersPath = QStringLiteral("/customers.php");
const QString kCreditPath = QStringLiteral("/customer_credit");
const QString kHistoryPath = QStringLiteral("/sales_history");

// The reply's text in the character set its Content-Type names; without one,
// UTF-8 for JSON and Latin-1 for anything else.
QString decodeBody(const HttpResult& reply) {
    // Lowercasing makes the "charset=" search ignore case and gives the decoder a lowercase name.
    const QByteArray contentType = reply.header("Content-Type").toLower();
    const int at = contentType.indexOf("charset=");
    if (at >= 0) {
        // 8 is the length of "charset="; for "text/html; charset=\"ISO-8859-1\"; x" the name stops
        // at the ';' and loses its quotes, leaving iso-8859-1.
        QByteArray charset = contentType.mid(at + 8);
        const int end = charset.indexOf(';');
        if (end >= 0) charset.truncate(end);
        charset = charset.trimmed();
        if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
            charset = charset.mid(1, charset.size() - 2);
        QStringDecoder decoder(charset.constData());
        // A name the decoder does not know falls through to the defaults below instead of failing.
        if (decoder.isValid()) return decoder(reply.body);
    }
    // startsWith also accepts "application/json; ..." headers that named no charset.
    if (contentType.trimmed().startsWith("application/json")) return QString::fromUtf8(reply.body);
    return QString::fromLatin1(reply.body);
}

// The parser's failure, whose text already is a text form ("FormatException: ...").
class UnreadableBody : public TextFormException {
public:
    explicit UnreadableBody(QString text) : m_text(std::move(text)) {}
    QString toString() const override { return m_text; }
    // Reports kind Format with the parser's text, which the form's messageForFailure then matches
    // against its phrases.
    FailureReason describe() const override {
        FailureReason failure;
        failure.kind = FailureKind::Format;
        failure.text = m_text;
        return failure;
    }
    // what() gives only the class name; the parser's text is in toString and describe.
    const char* what() const noexcept override { return "FormatException"; }

private:
    QString m_text;
};

// The reply parsed; a body that is not JSON throws its parser's failure.
OrderedJson parseBody(const HttpResult& reply) {
    QString error;
    // The decoded text is re-encoded as UTF-8, so the parser sees UTF-8 whatever charset the reply
    // used.
    OrderedJson document = OrderedJson::parse(decodeBody(reply).toUtf8(), &error);
    if (!error.isEmpty()) throw UnreadableBody(error);
    return document;
}

// The backend's own explanation, when the body is a JSON object carrying one.
std::optional<QString> messageOf(const OrderedJson& document) {
    if (!document.isObject()) return std::nullopt;
    const OrderedJson* message = document.find(u"message");
    if (!message || !message->isString() || message->toString().isEmpty()) return std::nullopt;
    return message->toString();
}

// Unlike parseBody, a body that is not JSON gives none here instead of throwing, since this only
// reads the explanation of an error status.
std::optional<QString> messageOfBody(const HttpResult& reply) {
    QString error;
    const OrderedJson document = OrderedJson::parse(decodeBody(reply).toUtf8(), &error);
    if (!error.isEmpty()) return std::nullopt;
    return messageOf(document);
}

// A refused status the reply says nothing more about.
AppException connectionFailure(int status) {
    FailureReason reason;
    reason.kind = FailureKind::HttpStatus;
    reason.status = status;
    // A 404 gives "Erro de conexão: 404" with kind HttpStatus and no message, which the form shows
    // as a lost connection.
    return AppException(QStringLiteral("Erro de conexão: ") + QString::number(status), reason);
}

// A refusal in `words`: the backend's own, or the operation's stand-in.
AppException refusal(const QString& words, int status) {
    FailureReason reason;
    reason.kind = FailureKind::Refused;
    reason.status = status;
    reason.message = words;
    return AppException(words, reason);
}

// An error status the backend explained in its own `words`.
AppException said(const QString& words, int status) {
    // Below 500 the backend's words count as a refusal; at 500 or above the kind stays HttpStatus
    // but keeps the words, so the form still shows them.
    if (status < 500) return refusal(words, status);
    FailureReason reason;
    reason.kind = FailureKind::HttpStatus;
    reason.status = status;
    reason.message = words;
    return AppException(words, reason);
}

// Only the JSON value true counts: "true" or 1 do not.
bool succeeded(const OrderedJson& document) {
    const OrderedJson* success = document.find(u"success");
    // A missing member, or one of another type, counts as failure.
    return success && success->isBool() && success->toBool();
}

const OrderedJson& objectMember(const OrderedJson& parent, const char* key) {
    const OrderedJson* value = parent.find(QLatin1StringView(key));
    // An absent member reports its type as "null", like an explicit null.
    if (!value || !value->isObject())
        throw JsonTypeError(QString::fromLatin1(key),
                            value ? value->typeName() : QStringLiteral("null"),
                            QStringLiteral("Map"));
    return *value;
}

// A list member; absent or null reads as an empty list.
QList<OrderedJson> listMember(const OrderedJson& parent, const char* key) {
    const OrderedJson* value = parent.find(QLatin1StringView(key));
    if (!value || value->isNull()) return {};
    if (!value->isArray())
        throw JsonTypeError(QString::fromLatin1(key), value->typeName(), QStringLiteral("List"));
    return value->elements();
}

template <typename T>
QList<T> mapObjects(const QList<OrderedJson>& elements, const char* key) {
    QList<T> out;
    out.reserve(elements.size());
    for (const OrderedJson& element : elements) {
        // Every element must be an object; `key` names the list in the error.
        if (!element.isObject())
            throw JsonTypeError(QString::fromLatin1(key), element.typeName(),
                                QStringLiteral("Map"));
        out.append(T::fromJson(element));
    }
    return out;
}

OrderedJson memberOrNull(const OrderedJson& parent, const char* key) {
    const OrderedJson* value = parent.find(QLatin1StringView(key));
    // An absent member gives a default-constructed OrderedJson instead of throwing.
    return value ? *value : OrderedJson();
}

QString queryOf(std::initializer_list<std::pair<const char*, QString>> pairs) {
    QString query;
    for (const auto& [key, value] : pairs) {
        // For {{"page","2"},{"limit","20"}} this builds "?page=2&limit=20"; only values are
        // percent-encoded, and keys go in as written.
        query += query.isEmpty() ? u'?' : u'&';
        query +=
            QLatin1StringView(key) + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    return query;
}

// What one operation accepts and how it words its failures.
struct Rules {
    QString wrap;               // put before every failure of the operation
    QString withoutSuccess;     // a refusal without a "message"
    QString on500;              // empty: 500 is a connection failure like the others
    bool badRequestHasMessage;  // 400 shows the server's message, or "Dados inválidos"
    bool errorHasMessage;       // any refused status shows the server's message when there is one
};

// Only the customer list has its own text for 500; only create and update show the server's
// message for a 400, and only the credit check shows it for any refused status.
const Rules kListRules{
    QStringLiteral("Erro ao carregar clientes"), QStringLiteral("Erro ao carregar clientes"),
    QStringLiteral("Erro interno do servidor ao carregar clientes"), false, false};
const Rules kFindRules{QStringLiteral("Erro ao buscar cliente"),
                       QStringLiteral("Cliente não encontrado"),
                       {},
                       false,
                       false};
const Rules kCreateRules{QStringLiteral("Erro ao criar cliente"),
                         QStringLiteral("Erro ao criar cliente"),
                         {},
                         true,
                         false};
const Rules kUpdateRules{QStringLiteral("Erro ao atualizar cliente"),
                         QStringLiteral("Erro ao atualizar cliente"),
                         {},
                         true,
                         false};
const Rules kDeleteRules{QStringLiteral("Erro ao excluir cliente"),
                         QStringLiteral("Erro ao excluir cliente"),
                         {},
                         false,
                         false};
const Rules kCreditRules{QStringLiteral("Erro ao verificar crédito"),
                         QStringLiteral("Erro ao verificar crédito"),
                         {},
                         false,
                         true};
const Rules kPendingRules{QStringLiteral("Erro ao carregar vendas pendentes"),
                          QStringLiteral("Erro ao carregar vendas pendentes"),
                          {},
                          false,
                          false};
const Rules kHistoryRules{QStringLiteral("Erro ao carregar histórico de vendas"),
                          QStringLiteral("Erro ao carregar histórico de vendas"),
                          {},
                          false,
                          false};
const Rules kPayRules{QStringLiteral("Erro ao processar pagamentos"),
                      QStringLiteral("Erro ao processar pagamentos"),
                      {},
                      false,
                      false};
const Rules kLimitRules{QStringLiteral("Erro ao atualizar limite"),
                        QStringLiteral("Erro ao atualizar limite"),
                        {},
                        false,
                        false};

// request compares the method with kGet alone to decide whether a call changes anything.
const QByteArray kGet = QByteArrayLiteral("GET");
const QByteArray kPost = QByteArrayLiteral("POST");
const QByteArray kPut = QByteArrayLiteral("PUT");
const QByteArray kDelete = QByteArrayLiteral("DELETE");
// The body every GET sends.
const QByteArray kNoBody;

const char* const kCheckCredit = "check_credit";
const char* const kPendingSales = "pending_sales";
const char* const kSalesHistory = "sales_history";

// A failure of the operation in its own words: "<wrap>: <inner text form>";
// its kind, status and refusal words stay those of the inner failure.
[[noreturn]] void throwWrapped(const Rules& rules, FailureReason inner, bool outcomeUnknown) {
    // Example: a 404 while creating reads "Erro ao criar cliente: " followed by the inner
    // failure's text, and keeps kind HttpStatus with status 404.
    QString message = rules.wrap + QStringLiteral(": ") + inner.text;
    inner.outcomeUnknown = outcomeUnknown;
    if (outcomeUnknown) throw OutcomeUnknownException(std::move(message), std::move(inner));
    throw AppException(std::move(message), std::move(inner));
}

// Whether a failed exchange leaves unknown what the backend did: the request
// left this computer and no answer tells. A refused connection never
// reached it; a 4xx or a reply without success says it was not done.
bool outcomeLeftUnknown(const HttpResult& reply) {
    // With no reply, only a request known to be undelivered is settled; every other kind of
    // non-reply may have been carried out.
    if (reply.kind != HttpResult::Kind::Replied)
        return reply.kind != HttpResult::Kind::NotDelivered;
    // 503 and 204 count as unknown; 404 and 302 count as not done. A 2xx counts as unknown because
    // a 200 that fails later, on an unreadable body, came after the backend acted; an explicit
    // refusal clears the flag further down.
    return reply.status >= 500 || (reply.status >= 200 && reply.status <= 299);
}

// Sends one request and gives the reply when it holds "success": true;
// throws the unwrapped failure otherwise. `outcomeUnknown` is set when a
// failure may hide a request that was carried out.
QCoro::Task<OrderedJson> exchange(const QByteArray& method, QString pathAndQuery, QByteArray body,
                                  const Rules& rules, std::chrono::milliseconds timeout,
                                  bool* outcomeUnknown) {
    // Nothing leaves without a token to send, nor towards a root that
    // would carry the token in the clear to another machine.
    const HttpHeaders headers = CustomerService::_getHeaders();
    // Headers are taken first, so a missing token throws before the root check and before anything
    // is sent, and *outcomeUnknown is left as the caller set it.
    ApiService::_ensureUsableRoot();
    // StrictMode makes QUrl reject a malformed root or path instead of repairing it.
    const QUrl url(AppConfig::apiRoot() + pathAndQuery, QUrl::StrictMode);
    const HttpResult reply = co_await HttpClient::send(method, url, headers, body, timeout);
    // A refusal that the backend states is known; anything short of one is not.
    *outcomeUnknown = outcomeLeftUnknown(reply);
    // The transport's own text form ("SocketException: ...") is what gets wrapped.
    if (reply.kind != HttpResult::Kind::Replied) throw HttpFailure(reply);
    // Only 200 passes; a 201 or 204 lands in the error branch and ends at connectionFailure.
    if (reply.status != 200) {
        if (reply.status == 500 && !rules.on500.isEmpty()) {
            FailureReason reason;
            reason.kind = FailureKind::HttpStatus;
            reason.status = reply.status;
            throw AppException(rules.on500, reason);
        }
        // With badRequestHasMessage, a 400 is always a refusal: the server's message, or "Dados
        // inválidos" when the body has none.
        if (reply.status == 400 && rules.badRequestHasMessage)
            throw refusal(messageOfBody(reply).value_or(QStringLiteral("Dados inválidos")),
                          reply.status);
        // The words of any non-200 status are shown here; said decides whether they count as a
        // refusal or a server failure.
        if (rules.errorHasMessage)
            if (const std::optional<QString> message = messageOfBody(reply))
                throw said(*message, reply.status);
        throw connectionFailure(reply.status);
    }
    // A 200 whose body is not JSON throws UnreadableBody, and the outcome stays unknown.
    OrderedJson document = parseBody(reply);
    if (!document.isObject())
        throw JsonTypeError(QStringLiteral("resposta"), document.typeName(), QStringLiteral("Map"));
    if (!succeeded(document)) {
        *outcomeUnknown = false;
        // Status 0 marks this refusal as coming from a 200 reply, not from an error status.
        throw refusal(messageOf(document).value_or(rules.withoutSuccess), 0);
    }
    co_return document;
}

// One operation: the request and the reading of its reply by `read`; a
// failure of either is wrapped in the operation's own text.
template <typename Read>
auto request(QByteArray method, QString pathAndQuery, QByteArray body, const Rules& rules,
             std::chrono::milliseconds timeout, Read read)
    -> QCoro::Task<std::invoke_result_t<Read, const OrderedJson&>> {
    using T = std::invoke_result_t<Read, const OrderedJson&>;
    // A GET changes nothing: whatever became of it, it can be sent again.
    const bool changes = method != kGet;
    // Stays false when exchange throws before its first assignment, as when there is no token.
    bool unknown = false;
    const Outcome<OrderedJson> reply = co_await attempt(
        exchange(method, std::move(pathAndQuery), std::move(body), rules, timeout, &unknown));
    // A GET is never reported with an unknown outcome, whatever exchange decided.
    if (!reply.ok()) throwWrapped(rules, reply.reason(), changes && unknown);
    // The backend said it succeeded; only what it did is unreadable.
    Outcome<T> value = attemptNow([&] { return read(reply.value()); });
    // The backend confirmed success, so for a changing request an unreadable result always means
    // the change may stand.
    if (!value.ok()) throwWrapped(rules, value.reason(), changes);
    if constexpr (std::is_void_v<T>)
        co_return;
    else
        co_return std::move(value.value());
}

// Replies whose "success" is all that counts.
void ignoreReply(const OrderedJson&) {}

// The operations' paths, built outside the coroutines.
QString customersPagePath(int page) {
    // kPageSize goes out as "limit" with every page.
    return kCustomersPath + queryOf({{"page", QString::number(page)},
                                     {"limit", QString::number(CustomerService::kPageSize)}});
}
QString customerPath(qint64 id) {
    return kCustomersPath + queryOf({{"id", QString::number(id)}});
}
QString creditActionPath(const char* action, qint64 customerId) {
    return kCreditPath + queryOf({{"action", QString::fromLatin1(action)},
                                  {"customer_id", QString::number(customerId)}});
}
QString generalHistoryPath(qint64 customerId) {
    return kHistoryPath + queryOf({{"customer_id", QString::number(customerId)}});
}

// DELETE carries the id in a JSON body, not in the query.
QByteArray idBody(qint64 id) {
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("id"), id);
    return body.toJson();
}

QByteArray payBody(const QList<qint64>& saleIds, Money amount, const QString& method,
                   const QString& notes) {
    OrderedJson ids = OrderedJson::array();
    for (const qint64 id : saleIds) ids.append(id);
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("action"), QStringLiteral("pay_multiple_debts"));
    body.insert(QStringLiteral("sale_ids"), ids);
    // Money writes its own JSON form for the amount.
    body.insert(QStringLiteral("payment_amount"), amount.toJson());
    body.insert(QStringLiteral("payment_method"), method);
    body.insert(QStringLiteral("notes"), notes);
    return body.toJson();
}

QByteArray limitBody(qint64 customerId, Money creditLimit) {
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("action"), QStringLiteral("update_credit_limit"));
    body.insert(QStringLiteral("customer_id"), customerId);
    body.insert(QStringLiteral("credit_limit"), creditLimit.toJson());
    return body.toJson();
}

// Accepts a JSON integer or a string holding a whole number: "42" reads as 42, "4x" throws
// FormatException, and an absent member or any other type throws AppException.
qint64 readCustomerId(const OrderedJson& reply) {
    const OrderedJson id = memberOrNull(reply, "customer_id");
    if (id.isInteger()) return id.toInteger();
    if (id.isString()) {
        const std::optional<qint64> number = json_read::parseWholeNumber(id.toString());
        if (!number)
            throw FormatException(QStringLiteral("número inteiro inválido: ") + id.toString());
        return *number;
    }
    throw AppException(QStringLiteral("ID do cliente inválido"));
}

CustomerCredit readCredit(const OrderedJson& reply) {
    // Prefers data.credit and falls back to a top-level "credit" object, which must then exist.
    const OrderedJson* data = reply.find(u"data");
    if (data && data->isObject()) {
        const OrderedJson* credit = data->find(u"credit");
        if (credit && credit->isObject()) return CustomerCredit::fromJson(*credit);
    }
    return CustomerCredit::fromJson(objectMember(reply, "credit"));
}

CustomerSalesHistory readHistory(const OrderedJson& reply) {
    const OrderedJson& data = objectMember(reply, "data");
    CustomerSalesHistory history;
    // An absent or null "sales_history" gives an empty list.
    history.salesHistory = mapObjects<Sale>(listMember(data, "sales_history"), "sales_history");
    const OrderedJson* summary = data.find(u"summary");
    // An absent or null summary leaves the history's default; any non-object type throws.
    if (summary && !summary->isNull()) {
        if (!summary->isObject())
            throw JsonTypeError(QStringLiteral("summary"), summary->typeName(),
                                QStringLiteral("Map"));
        history.summary = *summary;
    }
    return history;
}

}  // namespace

CustomerService::CustomerService(std::chrono::milliseconds timeout) : m_timeout(timeout) {}

// A missing token and an empty one both throw notSignedIn, which messageForFailure turns into the
// session-expired message.
HttpHeaders CustomerService::_getHeaders() {
    const std::optional<QString> token = ApiService::authToken();
    if (!token || token->isEmpty())
        throw AppException::notSignedIn(QStringLiteral("Token não encontrado"));
    return {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token->toUtf8()}};
}

QCoro::Task<CustomersPage> CustomerService::getCustomers(int page) {
    const auto read = [](const OrderedJson& reply) {
        // Unlike listMember, this throws on an absent or null "customers".
        const OrderedJson* customers = reply.find(u"customers");
        if (!customers || !customers->isArray())
            throw JsonTypeError(QStringLiteral("customers"),
                                customers ? customers->typeName() : QStringLiteral("null"),
                                QStringLiteral("List"));
        CustomersPage result;
        result.customers = mapObjects<Customer>(customers->elements(), "customers");
        // Pagination is kept as raw JSON, default-constructed when absent.
        result.pagination = memberOrNull(reply, "pagination");
        return result;
    };
    co_return co_await request(kGet, customersPagePath(page), kNoBody, kListRules, m_timeout, read);
}

QCoro::Task<Customer> CustomerService::getCustomer(qint64 id) {
    const auto read = [](const OrderedJson& reply) {
        return Customer::fromJson(objectMember(reply, "customer"));
    };
    co_return co_await request(kGet, customerPath(id), kNoBody, kFindRules, m_timeout, read);
}

QCoro::Task<qint64> CustomerService::createCustomer(Customer customer) {
    const QByteArray body = customer.toCreateJson().toJson();
    co_return co_await request(kPost, kCustomersPath, body, kCreateRules, m_timeout,
                               readCustomerId);
}

QCoro::Task<> CustomerService::updateCustomer(Customer customer) {
    const QByteArray body = customer.toUpdateJson().toJson();
    co_await request(kPut, kCustomersPath, body, kUpdateRules, m_timeout, ignoreReply);
}

QCoro::Task<> CustomerService::deleteCustomer(qint64 id) {
    // The id travels in the body built by idBody.
    co_await request(kDelete, kCustomersPath, idBody(id), kDeleteRules, m_timeout, ignoreReply);
}

QCoro::Task<CustomerCredit> CustomerService::checkCredit(qint64 customerId) {
    co_return co_await request(kGet, creditActionPath(kCheckCredit, customerId), kNoBody,
                               kCreditRules, m_timeout, readCredit);
}

QCoro::Task<QList<PendingSale>> CustomerService::getPendingSales(qint64 customerId) {
    const auto read = [](const OrderedJson& reply) {
        const OrderedJson& data = objectMember(reply, "data");
        return mapObjects<PendingSale>(listMember(data, "pending_sales"), "pending_sales");
    };
    co_return co_await request(kGet, creditActionPath(kPendingSales, customerId), kNoBody,
                               kPendingRules, m_timeout, read);
}

QCoro::Task<CustomerSalesHistory> CustomerService::getSalesHistory(qint64 customerId) {
    // Any failure of the first call, whatever its kind, leads to the second, and the caller sees
    // only the second's failure. Both are GETs, so neither reports an unknown outcome.
    Outcome<CustomerSalesHistory> own =
        co_await attempt(request(kGet, creditActionPath(kSalesHistory, customerId), kNoBody,
                                 kHistoryRules, m_timeout, readHistory));
    if (own.ok()) co_return std::move(own.value());
    // The general sales history answers for installations whose credit
    // endpoint keeps no history.
    co_return co_await request(kGet, generalHistoryPath(customerId), kNoBody, kHistoryRules,
                               m_timeout, readHistory);
}

QCoro::Task<DebtPaymentResult> CustomerService::payMultipleDebts(QList<qint64> saleIds,
                                                                 Money amount,
                                                                 QString paymentMethod,
                                                                 QString notes) {
    const auto read = [](const OrderedJson& reply) {
        const OrderedJson& data = objectMember(reply, "data");
        DebtPaymentResult result;
        result.processedSales = memberOrNull(data, "processed_sales");
        result.totalPayment = memberOrNull(data, "total_payment");
        result.remainingPayment = memberOrNull(data, "remaining_payment");
        // The message is read from the reply's top level, beside "data", not from inside it.
        result.message = memberOrNull(reply, "message");
        return result;
    };
    co_return co_await request(kPost, kCreditPath, payBody(saleIds, amount, paymentMethod, notes),
                               kPayRules, m_timeout, read);
}

QCoro::Task<> CustomerService::updateCreditLimit(qint64 customerId, Money creditLimit) {
    // As with updateCustomer, only "success" matters; nothing else in the reply is read.
    co_await request(kPut, kCreditPath, limitBody(customerId, creditLimit), kLimitRules, m_timeout,
                     ignoreReply);
}
