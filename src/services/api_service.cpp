#include "services/api_service.h"
#include "services/reply_worker.h"

#include <qcoro/qcorotimer.h>
#include <QDebug>
#include <QStringDecoder>

#include "services/app_config.h"

namespace {

std::optional<QString>& tokenStore() {
    static std::optional<QString> token;
    return token;
}

ApiService::Timing& timingStore() {
    static ApiService::Timing timing;
    return timing;
}

QCoro::Task<> pauseFor(std::chrono::milliseconds duration) {
    const auto& pause = timingStore().pause;
    if (pause)
        co_await pause(duration);
    else
        co_await QCoro::sleepFor(duration);
}

QByteArray jsonContentType() {
    return QByteArrayLiteral("application/json; charset=utf-8");
}

HttpHeaders withJsonBody(HttpHeaders headers) {
    for (auto& [name, value] : headers)
        if (name == "Content-Type") value = jsonContentType();
    return headers;
}

QByteArray charsetOf(const HttpResult& reply) {
    const QByteArray contentType = reply.header("Content-Type").toLower();
    const int at = contentType.indexOf("charset=");
    if (at < 0) return {};
    QByteArray charset = contentType.mid(at + 8);
    const int end = charset.indexOf(';');
    if (end >= 0) charset.truncate(end);
    charset = charset.trimmed();
    if (charset.startsWith('"') && charset.endsWith('"') && charset.size() >= 2)
        charset = charset.mid(1, charset.size() - 2);
    return charset;
}

// The reply's body as UTF-8 bytes, decoded by the charset its content type
// names; without one, "application/json" is UTF-8 and anything else Latin-1.
// A UTF-8 body is used as it came, without a round trip through UTF-16: the
// parser decodes each text itself.
QByteArray utf8Body(const HttpResult& reply) {
    const QByteArray charset = charsetOf(reply);
    if (!charset.isEmpty()) {
        if (charset == "utf-8" || charset == "utf8") return reply.body;
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid()) return QString(decoder(reply.body)).toUtf8();
    }
    if (reply.header("Content-Type").trimmed().toLower().startsWith("application/json"))
        return reply.body;
    return QString::fromLatin1(reply.body).toUtf8();
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

void ApiService::setAuthToken(const QString& token) {
    tokenStore() = token;
    qDebug().noquote() << "🔑 API TOKEN DEFINIDO";
}

void ApiService::clearAuthToken() {
    tokenStore().reset();
}

std::optional<QString> ApiService::authToken() {
    return tokenStore();
}

QString ApiService::baseUrl() {
    return AppConfig::apiRoot();
}

void ApiService::setTiming(Timing timing) {
    timingStore() = std::move(timing);
}
void ApiService::resetTiming() {
    timingStore() = Timing{};
}
const ApiService::Timing& ApiService::timing() {
    return timingStore();
}

HttpHeaders ApiService::_headers() {
    HttpHeaders headers{{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    const auto& token = tokenStore();
    if (token) {
        headers.append({"Authorization", "Bearer " + token->toUtf8()});
    } else {
        qDebug().noquote() << "⚠️ NENHUM TOKEN DISPONÍVEL PARA ENVIAR";
    }
    return headers;
}

QByteArray ApiService::formEncode(const QString& text) {
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
            u == '-' || u == '.' || u == '_' || u == '~') {
            out += c;
        } else if (u == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 0xF];
        }
    }
    return out;
}

QUrl ApiService::_url(const QString& path, const std::optional<QueryParams>& queryParams) {
    QString text = baseUrl() + QLatin1Char('/') + path;
    if (queryParams) {
        // A given map always gives a query, an empty map an empty one ("?").
        QByteArray query("");
        for (const auto& [key, value] : *queryParams) {
            if (!query.isEmpty()) query += '&';
            query += formEncode(key);
            if (!value.isEmpty()) query += '=' + formEncode(value);
        }
        // The query is already encoded; keep it byte for byte.
        QUrl url(text, QUrl::StrictMode);
        url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
        return url;
    }
    return QUrl(text);
}

void ApiService::_ensureUsableRoot() {
    const QString problem = AppConfig::apiRootProblem();
    if (!problem.isEmpty()) {
        qCritical().noquote() << "❌ [API_SERVICE]" << problem;
        throw ApiException(problem);
    }
}

namespace {

FailureReason reasonOf(FailureKind kind, int status = 0, bool outcomeUnknown = false) {
    FailureReason reason;
    reason.kind = kind;
    reason.status = status;
    reason.outcomeUnknown = outcomeUnknown;
    return reason;
}

// An exchange that got no usable answer.
FailureReason reasonOf(const HttpResult& result, bool outcomeUnknown = false) {
    return reasonOf(
        result.kind == HttpResult::Kind::TimedOut ? FailureKind::TimedOut : FailureKind::Transport,
        0, outcomeUnknown);
}

// A failure wrapped into "Erro de conexão: <its text form>": it stays what it
// was, without the status, which only the reply's own failure carries.
ApiException connectionError(const ApiException& e) {
    FailureReason reason = e.describe();
    reason.status = 0;
    return ApiException(QStringLiteral("Erro de conexão: ") + e.toString(), std::move(reason));
}

// A redirect to another origin that was not followed: the server's answer,
// which no further attempt would change, and no connection failure.
ApiException redirectRefusal(const HttpResult& reply) {
    const QString text =
        QStringLiteral(
            "O servidor redirecionou a requisição para outro endereço (%1), que não é seguido.")
            .arg(reply.refusedRedirect
                     .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                               QUrl::RemoveUserInfo)
                     .toString());
    FailureReason reason = reasonOf(FailureKind::Refused, reply.status);
    reason.message = text;
    return ApiException(text, std::move(reason));
}

// The content coding of a reply that the network layer does not undo: it
// inflates a body under one coding it knows, and hands any other on as it
// came, bytes the program cannot read: the same coding twice ("gzip,
// gzip"), or one it does not know. Empty for a body it can read.
QByteArray undecodedCoding(const HttpResult& reply) {
    const QByteArray coding = reply.header("Content-Encoding").trimmed();
    if (coding.isEmpty()) return {};
    for (const char* known : {"identity", "gzip", "x-gzip", "deflate", "br", "zstd"})
        if (coding.compare(known, Qt::CaseInsensitive) == 0) return {};
    return coding;
}

// Such a reply is refused in words at once: asking again brings the same
// bytes, which read as broken JSON.
ApiException codingRefusal(const QByteArray& coding) {
    qWarning().noquote() << "❌ [API_SERVICE] Resposta com codificação não suportada:"
                         << QString::fromLatin1(coding.left(80));
    return ApiException(
        QStringLiteral(
            "O servidor enviou a resposta compactada num formato que o programa não lê."),
        reasonOf(FailureKind::Format));
}

// The transport's checks and the decoding of a reply (see _handleResponse);
// with a sink, the lists under `listKey` in the reply object are handed out
// (see OrderedJson::parse).
OrderedJson decodeReply(const HttpResult& reply, QLatin1StringView listKey = {},
                        OrderedJsonListSink* sink = nullptr, int* lists = nullptr) {
    if (reply.refusedRedirect.isValid()) throw redirectRefusal(reply);
    if (const QByteArray coding = undecodedCoding(reply); !coding.isEmpty())
        throw codingRefusal(coding);
    try {
        QByteArray body = utf8Body(reply);
        if (body.isEmpty()) {
            switch (reply.status) {
                case 500:
                    throw ApiException(
                        QStringLiteral("Erro interno do servidor. Verifique os logs do backend."));
                case 400:
                    throw ApiException(QStringLiteral("Requisição inválida"));
                case 404:
                    throw ApiException(QStringLiteral("Recurso não encontrado"));
                default:
                    throw ApiException(QStringLiteral("Resposta vazia do servidor"));
            }
        }
        // Every marker starts with "<": a reply without one (the usual JSON)
        // is looked through once, not once per marker.
        if (body.contains('<') && (body.contains("<br />") || body.contains("<b>Warning</b>") ||
                                   body.contains("<html>") || body.contains("<!DOCTYPE"))) {
            qsizetype start = body.indexOf("{\"success\"");
            if (start < 0) start = body.indexOf("{\"data\"");
            if (start < 0) start = body.indexOf('{');
            if (start < 0)
                throw ApiException(
                    QStringLiteral("Não foi possível extrair JSON do HTML/warnings PHP"),
                    reasonOf(FailureKind::Format));
            body = body.mid(start);
        }
        qsizetype first = 0;
        while (first < body.size() && isBlank(body.at(first))) ++first;
        const QByteArrayView rest = QByteArrayView(body).sliced(first);
        if (rest.startsWith("<!DOCTYPE") || rest.startsWith("<html"))
            throw ApiException(QStringLiteral("Servidor retornou HTML ao invés de JSON"),
                               reasonOf(FailureKind::Format));

        QString parseError;
        const OrderedJson document =
            sink ? OrderedJson::parse(body, listKey, *sink, &parseError, lists)
                 : OrderedJson::parse(body, &parseError);
        if (!parseError.isEmpty()) throw std::runtime_error(parseError.toStdString());
        if (!document.isObject())
            throw std::runtime_error(
                QStringLiteral("TypeError: '%1' is not a subtype of type 'Map<String, dynamic>'")
                    .arg(document.typeName())
                    .toStdString());
        if (reply.status >= 200 && reply.status <= 299) return document;

        const OrderedJson* message = document.find(u"message");
        if (!message || message->isNull())
            throw ApiException(QStringLiteral("Erro desconhecido"),
                               reasonOf(FailureKind::HttpStatus, reply.status));
        if (!message->isString())
            throw std::runtime_error(
                QStringLiteral("TypeError: '%1' is not a subtype of type 'String'")
                    .arg(message->typeName())
                    .toStdString());
        // A server error says nothing of the request; any other status refuses it.
        FailureReason said = reasonOf(
            reply.status >= 500 ? FailureKind::HttpStatus : FailureKind::Refused, reply.status);
        said.message = message->toString();
        throw ApiException(message->toString(), std::move(said));
    } catch (const ApiException&) {
        throw;
    } catch (const std::exception& e) {
        throw ApiException(
            QStringLiteral("Erro de formatação: ") + QString::fromStdString(e.what()),
            reasonOf(FailureKind::Format));
    }
}

}  // namespace

OrderedJson ApiService::_handleResponse(const HttpResult& reply) {
    return decodeReply(reply);
}

namespace {

// Maps each product object of a list as the parser hands it out.
class ProductSink final : public OrderedJsonListSink {
public:
    explicit ProductSink(qsizetype textBytes) : m_textBytes(textBytes) {}

    void element(const OrderedJson& value, qsizetype textBytes) override {
        if (!value.isObject()) {
            m_allObjects = false;
            return;
        }
        // Room for as many products as the text holds if they are all about
        // as long as the first, which spares moving them at each growth; no
        // more than a real product's shortest text (some hundred bytes)
        // would allow, so that a list of tiny objects reserves little.
        if (m_products.isEmpty() && m_products.capacity() == 0)
            m_products.reserve(
                std::min(m_textBytes / std::max<qsizetype>(textBytes + 1, 1), m_textBytes / 256) +
                1);
        m_products.append(ProductApiExtension::fromApiMap(value));
    }

    bool allObjects() const { return m_allObjects; }
    QList<Product> take() { return std::move(m_products); }

private:
    qsizetype m_textBytes;
    QList<Product> m_products;
    bool m_allObjects = true;
};

}  // namespace

QList<Product> ApiService::_productsFromReply(const HttpResult& reply) {
    ProductSink sink(reply.body.size());
    int lists = 0;
    const OrderedJson document = decodeReply(reply, QLatin1StringView("data"), &sink, &lists);
    // Only a single list of objects under "data" was read as it came; every
    // other shape (no list, a repeated key, an element that is no object,
    // no success) takes the general reading, failures included.
    const OrderedJson* data = document.find(u"data");
    if (lists == 0 || !data || !data->isArray()) return _productList(document);
    if (!envelope::succeeded(document)) return {};
    if (lists > 1 || !sink.allObjects()) return _productList(_handleResponse(reply));
    QList<Product> products = sink.take();
    ProductApiExtension::packTexts(products);
    return products;
}

QCoro::Task<> ApiService::_getReading(QString path, std::optional<QueryParams> queryParams,
                                      std::function<void(const HttpResult&)> decode) {
    _ensureUsableRoot();
    QString lastFailure;
    // The last attempt's failure; the status of an error reply tells "not
    // there" (404) from "not reached".
    FailureReason lastReason;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const QUrl url = _url(path, queryParams);
        qDebug().noquote()
            << QStringLiteral("🔄 GET Tentativa %1/3: %2").arg(attempt).arg(url.toString());
        const HttpResult result =
            co_await HttpClient::send("GET", url, _headers(), {}, timing().attemptTimeout);
        // The same reply would pass its limit again; a program that is
        // closing waits for nothing more.
        if (result.kind == HttpResult::Kind::TooLarge || result.kind == HttpResult::Kind::Cancelled)
            throw ApiException(result.errorText, reasonOf(result));
        if (result.refusedRedirect.isValid()) throw redirectRefusal(result);
        if (result.kind == HttpResult::Kind::Replied) {
            if (const QByteArray coding = undecodedCoding(result); !coding.isEmpty())
                throw codingRefusal(coding);
            try {
                // A list of thousands of records takes long enough to decode
                // that the window would stall: such a body is read on a worker.
                if (result.body.size() < ReplyWorker::kOffThreadBytes) {
                    decode(result);
                } else {
                    std::function<void()> job = [&decode, &result] { decode(result); };
                    co_await ReplyWorker::run(std::move(job));
                }
                co_return;
            } catch (const ApiException& e) {
                lastFailure = e.toString();
                lastReason = e.describe();
            }
        } else {
            lastFailure = result.errorText;
            lastReason = reasonOf(result);
        }
        qDebug().noquote()
            << QStringLiteral("❌ GET Falhou (tentativa %1/3): %2").arg(attempt).arg(lastFailure);
        if (attempt < 3) co_await pauseFor(std::chrono::seconds(attempt));
    }
    throw ApiException(QStringLiteral("Erro de conexão após 3 tentativas: ") + lastFailure,
                       std::move(lastReason));
}

QCoro::Task<OrderedJson> ApiService::_get(QString path, std::optional<QueryParams> queryParams) {
    OrderedJson document;
    std::function<void(const HttpResult&)> decode = [&document](const HttpResult& reply) {
        document = _handleResponse(reply);
    };
    co_await _getReading(std::move(path), std::move(queryParams), std::move(decode));
    co_return document;
}

QCoro::Task<OrderedJson> ApiService::_post(QString path, OrderedJson body) {
    _ensureUsableRoot();
    const QByteArray payload = body.toJson();
    QString lastFailure;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const QUrl url = _url(path);
        qDebug().noquote()
            << QStringLiteral("🚀 API POST (tentativa %1/3): %2").arg(attempt).arg(url.toString());
        const HttpResult result = co_await HttpClient::send("POST", url, withJsonBody(_headers()),
                                                            payload, timing().attemptTimeout);
        if (result.kind == HttpResult::Kind::Replied) {
            qDebug().noquote() << "📡 RESPONSE:" << result.status;
            // The server has seen this request: sending it again could record
            // a sale or payment twice, so its answer (or its error) is final.
            try {
                co_return _handleResponse(result);
            } catch (const ApiException& e) {
                // A server error, or a success that cannot be read, says
                // nothing of what the backend did; a 4xx or a refusal does.
                const bool unknown =
                    result.status >= 500 || (result.status >= 200 && result.status <= 299);
                if (unknown) throw e.asOutcomeUnknown();
                throw;
            }
        }
        qDebug().noquote() << QStringLiteral("❌ POST Falhou (tentativa %1/3): %2")
                                  .arg(attempt)
                                  .arg(result.errorText);
        // Past NotDelivered the request left this computer: what it did is unknown.
        if (result.kind == HttpResult::Kind::TimedOut)
            throw ApiException(
                QStringLiteral("Tempo limite excedido. Verifique sua conexão com a internet."),
                reasonOf(result, true));
        if (result.kind == HttpResult::Kind::TooLarge)
            throw ApiException(result.errorText, reasonOf(result, true));
        if (result.kind != HttpResult::Kind::NotDelivered)
            throw ApiException(QStringLiteral("Erro de conexão: ") + result.errorText,
                               reasonOf(result, true));
        lastFailure = result.errorText;
        if (attempt < 3) co_await pauseFor(std::chrono::seconds(attempt));
    }
    throw ApiException(QStringLiteral("Erro de conexão após 3 tentativas: ") + lastFailure,
                       reasonOf(FailureKind::Transport));
}

QCoro::Task<OrderedJson> ApiService::_put(QString path, OrderedJson body) {
    _ensureUsableRoot();
    const HttpResult result = co_await HttpClient::send("PUT", _url(path), withJsonBody(_headers()),
                                                        body.toJson(), timing().attemptTimeout);
    if (result.kind == HttpResult::Kind::TooLarge)
        throw ApiException(result.errorText, reasonOf(result));
    if (result.kind != HttpResult::Kind::Replied)
        throw ApiException(QStringLiteral("Erro de conexão: ") + result.errorText,
                           reasonOf(result));
    if (result.refusedRedirect.isValid()) throw redirectRefusal(result);
    try {
        co_return _handleResponse(result);
    } catch (const ApiException& e) {
        throw connectionError(e);
    }
}

QCoro::Task<OrderedJson> ApiService::_delete(QString path) {
    _ensureUsableRoot();
    const QUrl url = _url(path);
    qDebug().noquote() << "API DELETE:" << url.toString();
    const HttpResult result =
        co_await HttpClient::send("DELETE", url, _headers(), {}, timing().attemptTimeout);
    QString message;
    std::optional<ApiException> refused;
    switch (result.kind) {
        case HttpResult::Kind::Replied:
            qDebug().noquote() << "API DELETE Response:" << result.status;
            if (result.refusedRedirect.isValid()) {
                refused = redirectRefusal(result);
                qDebug().noquote() << "API DELETE Error:" << refused->message();
                throw *refused;
            }
            try {
                co_return _handleResponse(result);
            } catch (const ApiException& e) {
                refused = connectionError(e);
            }
            qDebug().noquote() << "API DELETE Error:" << refused->message();
            throw *refused;
        case HttpResult::Kind::TimedOut:
            message =
                QStringLiteral("Tempo limite excedido. Verifique sua conexão com a internet.");
            break;
        case HttpResult::Kind::NotDelivered:
        case HttpResult::Kind::SocketError:
        case HttpResult::Kind::Cancelled:
            message = QStringLiteral("Erro de conexão. Verifique se o servidor está acessível.");
            break;
        case HttpResult::Kind::ProtocolError:
            message = QStringLiteral("Erro HTTP: ") + result.errorText;
            break;
        case HttpResult::Kind::TooLarge:
            message = result.errorText;
            break;
    }
    qDebug().noquote() << "API DELETE Error:" << result.errorText;
    throw ApiException(message, reasonOf(result));
}

QCoro::Task<OrderedJson> ApiService::_sendOnce(QByteArray method, QString path, HttpHeaders headers,
                                               QByteArray body,
                                               std::optional<QueryParams> queryParams) {
    _ensureUsableRoot();
    const HttpResult result = co_await HttpClient::send(method, _url(path, queryParams), headers,
                                                        body, timing().attemptTimeout);
    if (result.kind == HttpResult::Kind::TimedOut)
        throw ApiException(
            QStringLiteral("Tempo limite excedido. Verifique sua conexão com a internet."),
            reasonOf(result));
    if (result.kind != HttpResult::Kind::Replied)
        throw ApiException(result.errorText, reasonOf(result));
    co_return _handleResponse(result);
}
