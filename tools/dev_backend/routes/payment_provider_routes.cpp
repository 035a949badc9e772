// The stand-in payment provider (development and tests): PIX payments,
// checkout preferences and payment status in the provider's own shapes,
// under "/mercadopago", plus a local page ("/mercadopago/painel") on which a
// developer approves or refuses a pending payment by hand.
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "route_helpers.h"

namespace devbackend::payment_provider_routes {

namespace {

// Answers the provider's API for PIX payments, checkout preferences and payment lookups, and
// serves an HTML panel on which payments are decided by hand. All state lives in backend.provider:
// createPayment adds to its payments and advances nextPaymentId, while getPayment and the panel
// read them. The panel's form posts go through decide, which passes the status change to
// backend.provider.decide and then redraws the panel. The API handlers first call
// refuseUnknownToken and return its 401 reply when there is one; the panel and checkout pages read
// no token. Every path sits under kRoot, which also prefixes the links and form targets built into
// the pages.
const QString kRoot = QStringLiteral("/mercadopago");

// Serializes the object compactly as the body and overrides the status that ApiReply::raw set, so
// the provider's shapes go out as they are rather than through ApiReply::envelope.
ApiReply providerJson(int status, const QJsonObject& object) {
    ApiReply reply = ApiReply::raw(QJsonDocument(object).toJson(QJsonDocument::Compact),
                                   "application/json; charset=utf-8");
    reply.status = status;
    return reply;
}

// The body carries the message and repeats the HTTP status, e.g. {"message":"invalid
// body","status":400}.
ApiReply providerError(int status, const QString& message) {
    return providerJson(status, QJsonObject{{QStringLiteral("message"), message},
                                            {QStringLiteral("status"), status}});
}

// The provider's answer to a request without the installation's token.
std::optional<ApiReply> refuseUnknownToken(const Backend& backend, const ApiRequest& request) {
    // The header, once surrounding whitespace is trimmed, must equal "Bearer " followed by the
    // configured token exactly. An empty configured token refuses every request, so no header can
    // match an unset token.
    const QByteArray header = request.header("Authorization").trimmed();
    const QByteArray& token = backend.provider.accessToken;
    if (token.isEmpty() || header != "Bearer " + token)
        return providerError(401, QStringLiteral("invalid access token"));
    return std::nullopt;
}

// Fills three placeholders in order: the payment id, the character count of the amount text, and
// the amount itself with two decimals. For an amount of 12.5 the amount text is "12.50", so 5 and
// then 12.50 are inserted.
QString pixCodeFor(const ProviderPayment& p) {
    const QString amount = QString::number(p.amount, 'f', 2);
    return QStringLiteral(
               "00020126360014br.gov.bcb.pix0114quorveldev%1520400005303986540%2%3"
               "5802BR5911QUORVEL DEV6009SAO PAULO62070503***6304DEV0")
        .arg(p.id)
        .arg(amount.size())
        .arg(amount);
}

// status_detail takes only two values: "accredited" for approved, and "pending_waiting_transfer"
// for any other status, rejected included. The QR text is rebuilt from the payment on every call.
QJsonObject paymentJson(const ProviderPayment& p) {
    return QJsonObject{
        {QStringLiteral("id"), p.id},
        {QStringLiteral("status"), p.status},
        {QStringLiteral("status_detail"), p.status == QLatin1String("approved")
                                              ? QStringLiteral("accredited")
                                              : QStringLiteral("pending_waiting_transfer")},
        {QStringLiteral("transaction_amount"), p.amount},
        {QStringLiteral("currency_id"), QStringLiteral("BRL")},
        {QStringLiteral("description"), p.description},
        {QStringLiteral("payment_method_id"), QStringLiteral("pix")},
        {QStringLiteral("external_reference"), p.externalReference},
        {QStringLiteral("date_created"), p.createdAt.toString(Qt::ISODateWithMs)},
        {QStringLiteral("point_of_interaction"),
         QJsonObject{{QStringLiteral("transaction_data"),
                      QJsonObject{{QStringLiteral("qr_code"), pixCodeFor(p)}}}}}};
}

// The token is checked first, then the idempotency key, then the body. A repeated key returns the
// stored payment with 200 before the body is parsed, so a retry with a different or broken body
// still gets the first payment back.
ApiReply createPayment(Backend& backend, ApiRequest& request) {
    if (auto refusal = refuseUnknownToken(backend, request)) return *refusal;
    const QByteArray key = request.header("X-Idempotency-Key").trimmed();
    if (key.isEmpty()) return providerError(400, QStringLiteral("X-Idempotency-Key is required"));
    // The same key names the same payment: a repeated request gets it back.
    for (const ProviderPayment& p : backend.provider.payments)
        if (p.idempotencyKey == QString::fromLatin1(key)) return providerJson(200, paymentJson(p));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return providerError(400, QStringLiteral("invalid body"));
    const QJsonObject body = document.object();
    // transaction_amount must be a JSON number in (0, 10,000,000]. A quoted number such as "10"
    // fails isDouble and is rejected.
    const QJsonValue amount = body.value(QStringLiteral("transaction_amount"));
    if (!amount.isDouble() || amount.toDouble() <= 0 || amount.toDouble() > 1e7)
        return providerError(400, QStringLiteral("invalid transaction_amount"));
    if (body.value(QStringLiteral("payment_method_id")).toString() != QLatin1String("pix"))
        return providerError(400, QStringLiteral("payment_method_id must be pix"));
    ProviderPayment p;
    // Post-increment: the payment takes the counter's current value, and the counter moves on by
    // one.
    p.id = backend.provider.nextPaymentId++;
    p.amount = amount.toDouble();
    // Text fields are cut to fixed lengths instead of being rejected. A missing field becomes an
    // empty string, and a missing payer gives an empty email.
    p.description = body.value(QStringLiteral("description")).toString().left(200);
    p.externalReference = body.value(QStringLiteral("external_reference")).toString().left(64);
    p.payerEmail = body.value(QStringLiteral("payer"))
                       .toObject()
                       .value(QStringLiteral("email"))
                       .toString()
                       .left(254);
    p.idempotencyKey = QString::fromLatin1(key);
    p.createdAt = backend.state.now();
    // The status is not set here, so it keeps ProviderPayment's default until the panel decides
    // it.
    backend.provider.payments.insert(p.id, p);
    return providerJson(201, paymentJson(p));
}

ApiReply getPayment(Backend& backend, ApiRequest& request) {
    if (auto refusal = refuseUnknownToken(backend, request)) return *refusal;
    bool ok = false;
    // The id comes from the {} segment of the path. Text that is not a number and an unknown id
    // both give the same 404.
    const qint64 id = request.args.value(0).toLongLong(&ok);
    const ProviderPayment* p = ok ? backend.provider.payment(id) : nullptr;
    if (!p) return providerError(404, QStringLiteral("Payment not found"));
    return providerJson(200, paymentJson(*p));
}

ApiReply createPreference(Backend& backend, ApiRequest& request) {
    if (auto refusal = refuseUnknownToken(backend, request)) return *refusal;
    // Preferences are not stored; only the counter changes. It is incremented before use, so a
    // counter at 0 yields "dev-pref-1". init_point leads to this server's own checkout route,
    // built from the request's origin.
    const QString id = QStringLiteral("dev-pref-%1").arg(++backend.provider.preferences);
    return providerJson(201,
                        QJsonObject{{QStringLiteral("id"), id},
                                    {QStringLiteral("init_point"),
                                     request.origin + kRoot + QStringLiteral("/checkout/") + id}});
}

QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// The hand-operated page: every payment, newest first, with buttons that
// approve or refuse the pending ones.
ApiReply panel(Backend& backend, const QString& notice = {}) {
    QString rows;
    // Walking the copied values from the back lists them in the reverse of the container's order.
    // Every client-supplied text is HTML-escaped before it goes into a row.
    const QList<ProviderPayment> all = backend.provider.payments.values();
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        const ProviderPayment& p = *it;
        QString actions;
        // Only pending payments get buttons. Each form posts to the aprovar or recusar route with
        // the payment id in the path.
        if (p.status == QLatin1String("pending"))
            actions = QStringLiteral(
                          "<form method=post action='%1/painel/%2/aprovar' style='display:inline'>"
                          "<button>Aprovar</button></form> "
                          "<form method=post action='%1/painel/%2/recusar' style='display:inline'>"
                          "<button>Recusar</button></form>")
                          .arg(kRoot)
                          .arg(p.id);
        rows +=
            QStringLiteral(
                "<tr><td>%1</td><td>R$ %2</td><td>%3</td><td>%4</td><td>%5</td><td>%6</td></tr>")
                .arg(p.id)
                .arg(QString::number(p.amount, 'f', 2), escaped(p.description),
                     escaped(p.externalReference), escaped(p.status), actions);
    }
    const QString html =
        QStringLiteral(
            "<!DOCTYPE html><html lang=pt-BR><meta charset=utf-8>"
            "<title>Provedor de pagamento (local)</title>"
            "<body style='font-family:sans-serif'><h1>Provedor de pagamento (local)</h1>"
            "<p>Pagamentos PIX criados pelo Quorvel. Aprove ou recuse um pagamento pendente; "
            "depois use \"Verificar Pagamento\" no programa.</p><p><b>%1</b></p>"
            "<p><a href='%2/painel'>Atualizar</a></p>"
            "<table border=1 cellpadding=6><tr><th>ID</th><th>Valor</th><th>Descrição</th>"
            "<th>Referência</th><th>Status</th><th></th></tr>%3</table></body></html>")
            .arg(escaped(notice), kRoot, rows);
    return ApiReply::raw(html.toUtf8(), "text/html; charset=utf-8");
}

// Both buttons share this, with status "approved" or "rejected". A non-numeric id, or a refusal
// from backend.provider.decide, redraws the panel with a not-pending notice that echoes the raw
// path segment. Success redraws it with the id and the new status. Either way the reply is the
// page itself.
ApiReply decide(Backend& backend, ApiRequest& request, const QString& status) {
    bool ok = false;
    const qint64 id = request.args.value(0).toLongLong(&ok);
    if (!ok || !backend.provider.decide(id, status))
        return panel(
            backend,
            QStringLiteral("O pagamento %1 não está pendente.").arg(request.args.value(0)));
    return panel(backend, QStringLiteral("Pagamento %1: %2.").arg(id).arg(status));
}

// Any preference id is accepted, because preferences are not kept; the page only echoes the
// escaped id.
ApiReply checkoutPage(Backend&, ApiRequest& request) {
    const QString html = QStringLiteral(
                             "<!DOCTYPE html><html lang=pt-BR><meta charset=utf-8><body>"
                             "<h1>Checkout (local)</h1><p>Preferência %1. O checkout não é "
                             "simulado pelo servidor local.</p></body></html>")
                             .arg(escaped(request.args.value(0)));
    return ApiReply::raw(html.toUtf8(), "text/html; charset=utf-8");
}

}  // namespace

// The lambdas hold a pointer to backend, so it must outlive the route table. Every route is
// Access::Public: the /v1 and preference handlers do their own bearer-token check, and the panel
// and checkout pages do none.
void registerRoutes(RouteTable& routes, Backend& backend) {
    Backend* b = &backend;
    routes.add("POST", kRoot + QStringLiteral("/v1/payments"), Access::Public,
               [b](ApiRequest& r) { return createPayment(*b, r); });
    routes.add("GET", kRoot + QStringLiteral("/v1/payments/{}"), Access::Public,
               [b](ApiRequest& r) { return getPayment(*b, r); });
    routes.add("POST", kRoot + QStringLiteral("/checkout/preferences"), Access::Public,
               [b](ApiRequest& r) { return createPreference(*b, r); });
    routes.add("GET", kRoot + QStringLiteral("/checkout/{}"), Access::Public,
               [b](ApiRequest& r) { return checkoutPage(*b, r); });
    routes.add("GET", kRoot + QStringLiteral("/painel"), Access::Public,
               [b](ApiRequest&) { return panel(*b); });
    routes.add("POST", kRoot + QStringLiteral("/painel/{}/aprovar"), Access::Public,
               [b](ApiRequest& r) { return decide(*b, r, QStringLiteral("approved")); });
    routes.add("POST", kRoot + QStringLiteral("/painel/{}/recusar"), Access::Public,
               [b](ApiRequest& r) { return decide(*b, r, QStringLiteral("rejected")); });
}

}  // namespace devbackend::payment_provider_routes
