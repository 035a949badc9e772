/*
 * Builds and sends the three requests this program makes to the payment provider: a checkout
 * preference, a PIX payment and a payment's status. Each request first passes usableRoot, which
 * needs an acceptable root and a non-empty access token. It then goes out once through HttpClient.
 * readReply turns the reply into a JSON object or nothing, logging the reason. The static helpers
 * read fields of an already decoded payment: whether it is still payable, whether it is approved
 * for an amount and reference, its id and its PIX code.
 */
#include "services/mercado_pago_service.h"

#include "utils/money.h"

#include <QDebug>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <cmath>

#include "services/app_config.h"
#include "services/http_client.h"

namespace {

// Which of the three operations: for the log only.
enum class Operation { Preference, Pix, Status };

const char* tagOf(Operation op) {
    switch (op) {
        case Operation::Preference:
            return "preferência";
        case Operation::Pix:
            return "pagamento PIX";
        case Operation::Status:
            return "status do pagamento";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

// The provider's root when requests may go to it: the token is sent there,
// so only over https (plain http only to this computer, for the stand-in).
std::optional<QString> usableRoot() {
    // Both checks run before any request is built, so a request never leaves with a rejected root
    // or an empty bearer token.
    const QString root = AppConfig::paymentApiRoot();
    if (!AppConfig::isApiRootAcceptable(root)) {
        qWarning().noquote() << "❌ [MERCADO_PAGO] Endereço do provedor recusado: use https:// "
                                "(payment/api_root em quorvel.ini).";
        return std::nullopt;
    }
    if (AppConfig::paymentAccessToken().isEmpty()) {
        qWarning().noquote() << "❌ [MERCADO_PAGO] Token de acesso não configurado "
                                "(payment/access_token em quorvel.ini).";
        return std::nullopt;
    }
    return root;
}

HttpHeaders authorization() {
    // Reads the token again on each call; post and getPaymentStatus call it only after usableRoot
    // has found the token non-empty.
    return {{"Authorization", "Bearer " + AppConfig::paymentAccessToken().toUtf8()}};
}

// The decoded reply when its status is one of `accepted` and it holds a JSON
// object; none otherwise, with a log line that names no body and no token.
std::optional<OrderedJson> readReply(const HttpResult& reply, Operation op,
                                     std::initializer_list<int> accepted) {
    // Time-outs, refused connections, socket and protocol errors, too-large and cancelled replies
    // all end here; only errorText is logged.
    if (reply.kind != HttpResult::Kind::Replied) {
        qWarning().noquote() << "❌ [MERCADO_PAGO] Falha ao pedir" << tagOf(op) << ":"
                             << reply.errorText;
        return std::nullopt;
    }
    // The status is checked before the body is parsed, so a 404 carrying valid JSON still yields
    // none. post accepts 200 or 201, while the status lookup accepts only 200.
    if (std::find(accepted.begin(), accepted.end(), reply.status) == accepted.end()) {
        qWarning().noquote() << "❌ [MERCADO_PAGO]" << tagOf(op) << "- status" << reply.status;
        return std::nullopt;
    }
    QString error;
    OrderedJson document = OrderedJson::parse(reply.body, &error);
    // A parse error or a top-level array or scalar both count as no answer.
    if (!error.isEmpty() || !document.isObject()) {
        qWarning().noquote() << "❌ [MERCADO_PAGO]" << tagOf(op)
                             << "- resposta não é um objeto JSON";
        return std::nullopt;
    }
    return document;
}

// Headers go out in this order: Content-Type, Authorization, then any extra. The request is sent
// once and has no retry here.
QCoro::Task<std::optional<OrderedJson>> post(QString path, OrderedJson body, HttpHeaders extra,
                                             Operation op, std::chrono::milliseconds timeout) {
    const std::optional<QString> root = usableRoot();
    if (!root) co_return std::nullopt;
    HttpHeaders headers{{"Content-Type", "application/json"}};
    headers += authorization();
    headers += extra;
    const HttpResult reply =
        co_await HttpClient::send("POST", QUrl(*root + path), headers, body.toJson(), timeout);
    co_return readReply(reply, op, {200, 201});
}

}  // namespace

MercadoPagoService::MercadoPagoService(std::chrono::milliseconds timeout)
    : idempotencyKey([] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }),
      m_timeout(timeout) {}

QCoro::Task<std::optional<OrderedJson>> MercadoPagoService::createPaymentPreference(
    QString description, QString externalReference, std::optional<OrderedJson> payer,
    Money amount) {
    // One line item with quantity 1 carries the whole amount as its unit price.
    OrderedJson item = OrderedJson::object();
    item.insert("id", externalReference);
    item.insert("title", description);
    item.insert("description", description);
    item.insert("category_id", "services");
    item.insert("quantity", 1);
    item.insert("unit_price", amount.toJson());
    item.insert("currency_id", "BRL");
    OrderedJson items = OrderedJson::array();
    items.append(item);

    // Each return address is siteRoot with /success, /failure or /pending appended.
    const QString site = AppConfig::siteRoot();
    OrderedJson backUrls = OrderedJson::object();
    backUrls.insert("success", site + QStringLiteral("/success"));
    backUrls.insert("failure", site + QStringLiteral("/failure"));
    backUrls.insert("pending", site + QStringLiteral("/pending"));
    OrderedJson methods = OrderedJson::object();
    // The buyer may split into up to 12 instalments, with 1 offered first.
    methods.insert("installments", 12);
    methods.insert("default_installments", 1);

    OrderedJson body = OrderedJson::object();
    body.insert("items", items);
    body.insert("external_reference", externalReference);
    body.insert("back_urls", backUrls);
    body.insert("auto_return", "approved");
    body.insert("statement_descriptor", "QUORVEL");
    body.insert("notification_url",
                AppConfig::apiRoot() + QStringLiteral("/mercadopago_webhook.php"));
    body.insert("payment_methods", methods);
    body.insert("binary_mode", true);
    // The payer goes into the body only when it is a non-empty object whose email is a non-empty
    // string; otherwise the preference is sent without a payer.
    if (payer && payer->isObject() && payer->size() > 0) {
        const OrderedJson email = payer->value(u"email");
        if (email.isString() && !email.toString().isEmpty()) body.insert("payer", *payer);
    }
    co_return co_await post(QStringLiteral("/checkout/preferences"), std::move(body), {},
                            Operation::Preference, m_timeout);
}

QCoro::Task<std::optional<OrderedJson>> MercadoPagoService::createPixPayment(
    QString description, QString payerEmail, QString externalReference, Money amount) {
    OrderedJson payer = OrderedJson::object();
    payer.insert("email", payerEmail);
    OrderedJson body = OrderedJson::object();
    body.insert("transaction_amount", amount.toJson());
    body.insert("description", description);
    body.insert("payment_method_id", "pix");
    body.insert("payer", payer);
    body.insert("external_reference", externalReference);
    body.insert("notification_url", AppConfig::pixNotificationUrl());
    // idempotencyKey is called once per createPixPayment, so each call sends its own key.
    const HttpHeaders key{{"X-Idempotency-Key", idempotencyKey().toUtf8()}};
    co_return co_await post(QStringLiteral("/v1/payments"), std::move(body), key, Operation::Pix,
                            m_timeout);
}

QCoro::Task<std::optional<OrderedJson>> MercadoPagoService::getPaymentStatus(QString paymentId) {
    // The id comes from a reply: it must not reshape the address it goes into.
    static const QRegularExpression kPlainId(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    // This check runs before usableRoot, so a bad id is refused without reading the configuration.
    // It allows 1 to 64 letters, digits, underscores or hyphens, so no slash, '?' or '#' can reach
    // the path.
    if (!kPlainId.match(paymentId).hasMatch()) {
        qWarning().noquote() << "❌ [MERCADO_PAGO] Identificador de pagamento inválido";
        co_return std::nullopt;
    }
    const std::optional<QString> root = usableRoot();
    if (!root) co_return std::nullopt;
    const HttpResult reply =
        co_await HttpClient::send("GET", QUrl(*root + QStringLiteral("/v1/payments/") + paymentId),
                                  authorization(), {}, m_timeout);
    co_return readReply(reply, Operation::Status, {200});
}

bool MercadoPagoService::isStillPayable(const QString& status) {
    return status == QLatin1String("pending") || status == QLatin1String("in_process") ||
           status == QLatin1String("authorized");
}

bool MercadoPagoService::isApprovedFor(const OrderedJson& payment, Money amount,
                                       const QString& externalReference) {
    // Approval needs all three to hold: status "approved", an exactly equal external_reference,
    // and an equal amount.
    if (!payment.isObject() || payment.value(u"status").toString() != QLatin1String("approved"))
        return false;
    if (payment.value(u"external_reference").toString() != externalReference) return false;
    const OrderedJson paid = payment.value(u"transaction_amount");
    // This value is kept only when the field is a number. A string such as "10.50" is parsed
    // instead, and an unparseable string, null or a missing field returns false.
    double value = paid.toDouble();
    if (paid.isString()) {
        bool ok = false;
        value = paid.toString().toDouble(&ok);
        if (!ok) return false;
    } else if (!paid.isNumber()) {
        return false;
    }
    // Both sides are compared as Money after Money::fromDouble, not as raw doubles.
    return Money::fromDouble(value) == amount;
}

QString MercadoPagoService::paymentIdOf(const OrderedJson& payment) {
    const OrderedJson id = payment.value(u"id");
    // An integer id such as 123456 becomes "123456". A double is printed with no decimals in fixed
    // form, so a large id never turns into exponent notation.
    if (id.isInteger()) return QString::number(id.toInteger());
    if (id.isDouble()) return QString::number(id.toDouble(), 'f', 0);
    return id.toString();
}

QString MercadoPagoService::pixCodeOf(const OrderedJson& payment) {
    // Follows point_of_interaction, then transaction_data, then qr_code, and returns that last
    // value's string form.
    return payment.value(u"point_of_interaction")
        .value(u"transaction_data")
        .value(u"qr_code")
        .toString();
}
