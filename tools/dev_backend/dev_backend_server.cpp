/*
 * Serves the development backend over HTTP and can inject faults into single exchanges for tests.
 * Each request goes through handleRequest. The fault switch picks a fault from the method and
 * whole path, and Refuse and Rejected act before any handler runs. Held requests are parsed into a
 * self-contained copy and queued by number, to run on a timer or on carryOutHeldNow. All other
 * requests are routed, authenticated and handled through Private::answer, and the fault then
 * shapes or suppresses the reply. Private owns the backend state, the route table, the fault
 * switch and the held queue.
 */
#include "dev_backend_server.h"

#include <QDebug>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <exception>

#include "backend.h"
#include "route_table.h"
#include "seed_loader.h"

namespace devbackend {

namespace {

// Paths under this prefix are routed relative to it; other paths are routed whole.
const QString kApiPrefix = QStringLiteral("/backend/api/");

// The same name is used for route lookup, for the fault switch and for logs. Any method not listed
// becomes "OTHER".
QByteArray methodName(QHttpServerRequest::Method method) {
    switch (method) {
        case QHttpServerRequest::Method::Get:
            return "GET";
        case QHttpServerRequest::Method::Post:
            return "POST";
        case QHttpServerRequest::Method::Put:
            return "PUT";
        case QHttpServerRequest::Method::Delete:
            return "DELETE";
        case QHttpServerRequest::Method::Patch:
            return "PATCH";
        case QHttpServerRequest::Method::Head:
            return "HEAD";
        case QHttpServerRequest::Method::Options:
            return "OPTIONS";
        default:
            return "OTHER";
    }
}

// Returns the first header whose name matches in any letter case, or an empty array if none does.
QByteArray headerValue(const QHttpServerRequest& request, const QByteArray& name) {
    for (const auto& [key, value] : request.headers())
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

// Form decoding: "+" is a space, as the client writes query values.
QList<QPair<QString, QString>> parseQuery(const QByteArray& encoded) {
    QList<QPair<QString, QString>> pairs;
    // Skips empty pieces left by "&&" or a trailing "&". A piece without "=" gets an empty value.
    // Because "+" is replaced before percent-decoding, "%2B" still yields a literal plus. For
    // example, "a=1+2&b" gives ("a", "1 2") and ("b", "").
    for (QByteArray piece : encoded.split('&')) {
        if (piece.isEmpty()) continue;
        piece.replace('+', ' ');
        const qsizetype eq = piece.indexOf('=');
        const QByteArray key = eq < 0 ? piece : piece.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : piece.mid(eq + 1);
        pairs.append({QUrl::fromPercentEncoding(key), QUrl::fromPercentEncoding(value)});
    }
    return pairs;
}

}  // namespace

struct DevBackendServer::Private {
    Backend backend;
    RouteTable routes;
    FaultSwitch faultSwitch;

    // Counts queued held requests. It rises when a request is held and falls when its run
    // finishes.
    int held = 0;
    // Held requests not carried out yet, by number, so that a test can have
    // them carried out at once.
    QMap<quint64, std::function<void()>> heldRuns;
    // Pre-incremented, so numbering starts at 1. Because the QMap orders by key, firstKey() is
    // always the oldest held request.
    quint64 nextHeld = 0;

    // On success it returns a default-constructed reply and sets the session. answer() goes on
    // only when the returned status is 200.
    ApiReply authenticate(ApiRequest& request) {
        const QByteArray header = request.header("Authorization").trimmed();
        // mid(7) skips the seven characters of "Bearer ", and the token after it must not be
        // blank.
        if (!header.startsWith("Bearer ") || header.mid(7).trimmed().isEmpty())
            return ApiReply::error(401, QStringLiteral("Token de acesso não informado"));
        // Token expiry is checked against the backend state's clock, not the system clock.
        const auto claims = backend.tokens.verify(header.mid(7).trimmed(), backend.state.now());
        const User* user = claims ? backend.state.user(claims->userId) : nullptr;
        const Company* company = claims ? backend.state.company(claims->companyId) : nullptr;
        // Rejects a token whose user or company is missing or inactive, or whose user belongs to a
        // different company.
        if (!user || !company || !user->active || !company->active ||
            user->companyId != company->id)
            return ApiReply::error(
                401, QStringLiteral("Sessão inválida ou expirada. Faça login novamente."));
        request.session = Session{user->id, company->id};
        return {};
    }

    // What the handlers read of a request, kept apart from its connection so
    // that a held request can be carried out after the connection is gone.
    struct Parsed {
        ApiRequest request;
        QString absolutePath;
        bool underApi = false;
    };
    // Copies everything into values so that nothing refers back to the connection's request
    // object.
    static Parsed parse(const QHttpServerRequest& raw) {
        const QUrl url = raw.url();
        Parsed parsed;
        const QString absolutePath = url.path(QUrl::FullyDecoded);
        const bool underApi = absolutePath.startsWith(kApiPrefix);
        parsed.absolutePath = absolutePath;
        parsed.underApi = underApi;
        ApiRequest& request = parsed.request;
        request.method = methodName(raw.method());
        // For example, "/backend/api/finish_sale.php" becomes "finish_sale.php".
        request.path = underApi ? absolutePath.mid(kApiPrefix.size()) : absolutePath;
        // The query is taken fully encoded so that parseQuery decodes it only once.
        request.query = parseQuery(url.query(QUrl::FullyEncoded).toLatin1());
        // Keeps only scheme, host and port.
        request.origin = url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                      QUrl::RemoveUserInfo)
                             .toString();
        request.body = raw.body();
        request.contentType = headerValue(raw, "Content-Type");
        // The headers are kept as a list, so repeated names all survive.
        for (const auto& [key, value] : raw.headers()) request.headers.append({key, value});
        return parsed;
    }

    ApiReply answer(const QHttpServerRequest& raw) { return answer(parse(raw)); }

    ApiReply answer(Parsed parsed) {
        ApiRequest& request = parsed.request;
        const QString& absolutePath = parsed.absolutePath;
        const bool underApi = parsed.underApi;
        const RouteTable::Match match =
            routes.find(request.method, request.path, underApi, absolutePath);
        // A path that matches a route under another method gets 405; anything else gets 404.
        if (!match.route) {
            if (match.pathKnown)
                return ApiReply::error(405, QStringLiteral("Método não permitido"));
            return ApiReply::error(404, QStringLiteral("Recurso não encontrado"));
        }
        request.args = match.args;
        if (match.route->access == Access::SignedIn) {
            ApiReply refusal = authenticate(request);
            if (refusal.status != 200) return refusal;
        }
        // An HttpError keeps its own status and message. Any other exception is only logged, with
        // its text kept out of the reply, and answered with 500.
        try {
            return match.route->handler(request);
        } catch (const HttpError& e) {
            return ApiReply::error(e.status, e.message);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[DEV_BACKEND] falha interna:" << e.what();
        } catch (...) {
            qWarning().noquote() << "[DEV_BACKEND] falha interna desconhecida";
        }
        return ApiReply::error(500, QStringLiteral("Erro interno do servidor"));
    }
};

DevBackendServer::DevBackendServer(QObject* parent)
    : QAbstractHttpServer(parent), d(std::make_unique<Private>()) {
    // Routes are bound to this instance's backend when the server is constructed, before any
    // request can arrive.
    registerAllRouteGroups(d->routes, d->backend);
}

DevBackendServer::~DevBackendServer() = default;

bool DevBackendServer::loadSeedFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("não foi possível abrir %1").arg(path);
        return false;
    }
    return loadSeed(file.readAll(), error);
}

bool DevBackendServer::loadSeed(const QByteArray& json, QString* error) {
    return devbackend::loadSeed(d->backend.state, json, error);
}

quint16 DevBackendServer::listenLocal(quint16 port) {
    // listen() returns 0 on failure, and that value is kept as the port.
    m_port = listen(QHostAddress::LocalHost, port);
    return m_port;
}

void DevBackendServer::setTokenKey(const QByteArray& key) {
    d->backend.tokens = TokenCodec(key);
}

BackendState& DevBackendServer::state() {
    return d->backend.state;
}
TokenCodec& DevBackendServer::tokens() {
    return d->backend.tokens;
}

PaymentProviderState& DevBackendServer::paymentProvider() {
    return d->backend.provider;
}

void DevBackendServer::setFaultSwitch(FaultSwitch faultSwitch) {
    d->faultSwitch = std::move(faultSwitch);
}

std::optional<DevBackendServer::Fault> DevBackendServer::faultNamed(const QString& name) {
    if (name == QLatin1String("refuse")) return Fault::Refuse;
    if (name == QLatin1String("reject")) return Fault::Rejected;
    if (name == QLatin1String("drop")) return Fault::DropAfterHandling;
    if (name == QLatin1String("silent")) return Fault::NeverAnswer;
    if (name == QLatin1String("500")) return Fault::ServerError;
    if (name == QLatin1String("cut")) return Fault::CutBody;
    if (name == QLatin1String("late")) return Fault::AnswerLate;
    if (name == QLatin1String("held")) return Fault::HeldLate;
    if (name == QLatin1String("held-cut")) return Fault::HeldCut;
    if (name == QLatin1String("twice")) return Fault::DeliveredTwice;
    return std::nullopt;
}

void DevBackendServer::setHeldDelay(const QString& pathEnd, int ms) {
    // An empty path end sets the default delay that heldDelayFor falls back to.
    if (pathEnd.isEmpty())
        m_heldMs = ms;
    else
        m_heldMsFor.insert(pathEnd, ms);
}

int DevBackendServer::heldDelayFor(const QString& path) const {
    // Returns the delay of the first suffix entry the path ends with, or the default when none
    // matches.
    for (auto it = m_heldMsFor.cbegin(); it != m_heldMsFor.cend(); ++it)
        if (path.endsWith(it.key())) return it.value();
    return m_heldMs;
}

void DevBackendServer::carryOutHeldNow() {
    while (!d->heldRuns.isEmpty()) {
        // Each request is removed before it runs, so its timer later finds nothing and does not
        // run it a second time.
        const std::function<void()> run = d->heldRuns.take(d->heldRuns.firstKey());
        run();
    }
}

int DevBackendServer::heldRequests() const {
    return d->held;
}

bool DevBackendServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    // Without a switch every request gets Fault::None.
    const Fault fault = d->faultSwitch
                            ? d->faultSwitch(methodName(request.method()), request.url().path())
                            : Fault::None;
    // Aborting before parsing leaves the state untouched.
    if (fault == Fault::Refuse) {
        socket->abort();
        return true;
    }
    // Answers 422 without ever calling a handler.
    if (fault == Fault::Rejected) {
        const ApiReply refusal = ApiReply::error(422, QStringLiteral("Requisição recusada"));
        makeResponder(request, socket)
            .write(refusal.body, {{"Content-Type", refusal.contentType}},
                   QHttpServerResponder::StatusCode::UnprocessableEntity);
        return true;
    }
    if (fault == Fault::HeldLate || fault == Fault::HeldCut) {
        // Nothing is done now and nothing answered: the client times out and
        // reads back; the request reaches the backend afterwards.
        ++d->held;
        // Parses now, because the raw request is not kept after this function returns.
        Private::Parsed parsed = Private::parse(request);
        // The QPointer becomes null if the socket is destroyed, so the later run can tell whether
        // the connection still exists.
        QPointer<QTcpSocket> guard(socket);
        const quint64 number = ++d->nextHeld;
        // The run writes no reply. It only logs the status and then aborts the connection if it
        // still exists.
        d->heldRuns.insert(number, [this, parsed, guard] {
            const ApiReply late = d->answer(parsed);
            --d->held;
            qInfo().noquote() << "[DEV_BACKEND] (atrasado)" << parsed.request.method
                              << parsed.absolutePath << "->" << late.status;
            if (guard) guard->abort();
        });
        // The timer is tied to this server, so it cannot fire after the server is destroyed. If
        // carryOutHeldNow already ran the request, take() returns an empty function and nothing
        // happens.
        QTimer::singleShot(heldDelayFor(request.url().path()), this, [this, number] {
            if (const std::function<void()> run = d->heldRuns.take(number)) run();
        });
        // HeldCut closes the connection at once, so the later run finds a null guard and only
        // carries out the request.
        if (fault == Fault::HeldCut) socket->abort();
        return true;
    }
    // The handler runs here for every remaining fault, so its effects on the state stay whatever
    // happens to the reply.
    const ApiReply reply = d->answer(request);
    switch (fault) {
        case Fault::None:
        case Fault::Refuse:
        case Fault::Rejected:
        case Fault::HeldLate:
        case Fault::HeldCut:
            break;
        case Fault::DeliveredTwice: {
            // The network brought the request twice: it is carried out again,
            // and the client reads the first answer.
            const ApiReply again = d->answer(request);
            qInfo().noquote() << "[DEV_BACKEND] (em dobro)" << methodName(request.method())
                              << request.url().path() << "->" << again.status;
            break;
        }
        case Fault::DropAfterHandling:
            socket->abort();
            return true;
        // Returns without writing, and the socket stays open until the client gives up.
        case Fault::NeverAnswer:
            return true;
        case Fault::ServerError: {
            const ApiReply error = ApiReply::error(500, QStringLiteral("Erro interno do servidor"));
            makeResponder(request, socket)
                .write(error.body, {{"Content-Type", error.contentType}},
                       QHttpServerResponder::StatusCode::InternalServerError);
            return true;
        }
        case Fault::AnswerLate: {
            // Builds the response by hand, with the reason phrase "OK" whatever the status and
            // "Connection: close", because it is written directly to the socket after the handler
            // has returned.
            QByteArray whole = "HTTP/1.1 " + QByteArray::number(reply.status) +
                               " OK\r\nContent-Type: " + reply.contentType +
                               "\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
                               "\r\nConnection: close\r\n\r\n" + reply.body;
            QPointer<QTcpSocket> guard(socket);
            // The timer is tied to the socket, so it is dropped along with it. The guard also
            // skips a socket that is no longer connected.
            QTimer::singleShot(m_lateMs, socket, [guard, whole] {
                if (!guard || guard->state() != QAbstractSocket::ConnectedState) return;
                guard->write(whole);
                guard->flush();
                guard->disconnectFromHost();
            });
            return true;
        }
        case Fault::CutBody: {
            // The Content-Length header states the full size, but only the first half of the body
            // is sent (integer division: 7 bytes sends 3). Disconnecting then leaves the client
            // with a short body.
            QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) +
                              " OK\r\nContent-Type: " + reply.contentType +
                              "\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
                              "\r\n\r\n";
            socket->write(head + reply.body.left(reply.body.size() / 2));
            socket->flush();
            socket->disconnectFromHost();
            return true;
        }
    }
    // Only method, path and status: never the query, headers or bodies.
    qInfo().noquote() << "[DEV_BACKEND]" << methodName(request.method()) << request.url().path()
                      << "->" << reply.status;
    auto responder = makeResponder(request, socket);
    // The handler's numeric status is passed through unchanged as the response status code.
    responder.write(reply.body, {{"Content-Type", reply.contentType}},
                    static_cast<QHttpServerResponder::StatusCode>(reply.status));
    return true;
}

void DevBackendServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    // Answers with the same 404 envelope the router uses for unknown paths.
    const ApiReply reply = ApiReply::error(404, QStringLiteral("Recurso não encontrado"));
    makeResponder(request, socket)
        .write(reply.body, {{"Content-Type", reply.contentType}},
               QHttpServerResponder::StatusCode::NotFound);
}

}  // namespace devbackend
