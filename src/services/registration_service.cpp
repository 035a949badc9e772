/*
 * Both steps build a URL under AppConfig::apiRoot and go through post. post sends one POST with
 * fixed JSON headers and turns every outcome into a reply map. A 200 or 201 returns the parsed
 * body when it is a JSON object. Any other status gives a failure built from the backend's message
 * or from the status. A failed attempt or a result that is not a reply gives a connection failure
 * carrying the error text. The step tag only changes what is logged.
 */
#include "services/registration_service.h"

#include <QDebug>
#include <QUrl>

#include "services/api_service.h"
#include "services/app_config.h"
#include "utils/outcome.h"

namespace {

// Only these two statuses count as success; a 204, for example, goes down the error-message path.
bool accepted(int status) {
    return status == 200 || status == 201;
}

// What the user reads for an error status. The body may hold personal data
// or a server's markup, so it is never shown as it came: only the backend's
// own "message", when the body is a JSON object that carries one.
QString errorStatusMessage(const HttpResult& reply) {
    QString parseError;
    const OrderedJson document = OrderedJson::parse(reply.body, &parseError);
    if (parseError.isEmpty() && document.isObject()) {
        const OrderedJson* message = document.find(u"message");
        // A message that is empty or only whitespace falls back to the generic text, such as "Erro
        // no servidor: 404".
        if (message && message->isString() && !message->toString().trimmed().isEmpty())
            return message->toString();
    }
    return QStringLiteral("Erro no servidor: %1").arg(reply.status);
}

// The password travels in the body: never to a root that would send it in
// the clear to another machine.
QCoro::Task<HttpResult> sendOverUsableRoot(QUrl url, QByteArray body,
                                           std::chrono::milliseconds timeout) {
    // Runs before the headers are built and the request goes out, so the root check comes ahead of
    // the single attempt.
    ApiService::_ensureUsableRoot();
    const QByteArray method("POST");
    const HttpHeaders headers = RegistrationService::_headers();
    co_return co_await HttpClient::send(method, url, headers, body, timeout);
}

}  // namespace

RegistrationService::RegistrationService(std::chrono::milliseconds timeout) : m_timeout(timeout) {}

HttpHeaders RegistrationService::_headers() {
    return {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
}

// Builds the shape every non-success answer takes, with "success" first and then "message".
OrderedJson RegistrationService::failure(const QString& message) {
    OrderedJson map = OrderedJson::object();
    map.insert(QStringLiteral("success"), false);
    map.insert(QStringLiteral("message"), message);
    return map;
}

OrderedJson RegistrationService::_handleResponse(const HttpResult& reply) {
    QString parseError;
    OrderedJson document = OrderedJson::parse(reply.body, &parseError);
    // A 200 whose body is not JSON, or is a JSON array, still becomes a failure map, although the
    // status was accepted.
    if (!parseError.isEmpty() || !document.isObject())
        return failure(QStringLiteral("Erro ao processar resposta do servidor"));
    return document;
}

OrderedJson RegistrationService::step2Body(const QString& sessionToken,
                                           const OrderedJson& companyData) {
    OrderedJson body = OrderedJson::object();
    // The token is inserted first and the company keys follow in their own order; a companyData
    // that is not an object yields a body holding only the token.
    body.insert(QStringLiteral("session_token"), sessionToken);
    if (companyData.isObject())
        for (const auto& [key, value] : companyData.members()) body.insert(key, value);
    return body;
}

QCoro::Task<OrderedJson> RegistrationService::saveStep1(OrderedJson data) {
    co_return co_await post(QStringLiteral("register_step1.php"), data.toJson(), "1");
}

QCoro::Task<OrderedJson> RegistrationService::completeRegistration(QString sessionToken,
                                                                   OrderedJson companyData) {
    co_return co_await post(QStringLiteral("register_step2.php"),
                            step2Body(sessionToken, companyData).toJson(), "2");
}

QCoro::Task<OrderedJson> RegistrationService::post(QString path, QByteArray body,
                                                   const char* stepTag) {
    const QString step = QString::fromLatin1(stepTag);
    const QUrl url(AppConfig::apiRoot() + QLatin1Char('/') + path);
    qDebug().noquote() << QStringLiteral("🚀 REGISTRATION STEP %1: %2").arg(step, url.toString());

    const Outcome<HttpResult> sent = co_await attempt(sendOverUsableRoot(url, body, m_timeout));
    // Starts as the attempt's error and is replaced by the result's errorText when a result came
    // back that is not a reply; both cases end in the connection failure below.
    QString error = sent.error();
    if (sent.ok() && sent.value().kind != HttpResult::Kind::Replied) {
        error = sent.value().errorText;
    } else if (sent.ok()) {
        const HttpResult& reply = sent.value();
        qDebug().noquote() << "📡 RESPONSE:" << reply.status;
        if (accepted(reply.status)) co_return _handleResponse(reply);
        // Only step 1 logs this extra line; both steps return the same failure map.
        if (step == u"1") qDebug().noquote() << "❌ HTTP ERROR:" << reply.status;
        co_return failure(errorStatusMessage(reply));
    }
    qDebug().noquote() << QStringLiteral("❌ REGISTRATION STEP %1 ERROR: %2").arg(step, error);
    co_return failure(QStringLiteral("Erro de conexão: ") + error);
}
