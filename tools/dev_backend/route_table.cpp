/*
 * Parses request parts, builds reply envelopes and matches requests to routes. RouteTable keeps
 * routes in insertion order, and find returns the first one whose segments and method both match.
 * A path that matches only under other methods sets pathKnown, which tells a wrong method apart
 * from an unknown path. The envelope is written out by hand, because QJsonObject sorts its keys
 * and would move "success", "data" and "message" out of their fixed order.
 */
#include "route_table.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace devbackend {

namespace {

QStringList splitPath(const QString& path) {
    // Skipping empty parts makes "a//b/" equal to "a/b" and turns "/" into an empty list.
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

bool segmentsMatch(const QStringList& pattern, const QStringList& path, QStringList* args) {
    // Segment counts must be equal, since no pattern piece can stand for several segments.
    if (pattern.size() != path.size()) return false;
    QStringList captured;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // Splitting has already dropped empty parts, so a captured segment is never empty.
        if (pattern[i] == QLatin1String("{}")) {
            captured.append(path[i]);
        } else if (pattern[i] != path[i]) {
            return false;
        }
    }
    // args is written only after a full match.
    if (args) *args = captured;
    return true;
}

// One JSON value as text (QJsonDocument only writes objects and arrays).
QByteArray jsonText(const QJsonValue& value) {
    // Example: the string x is wrapped as ["x"] in compact form. Dropping the first and last bytes
    // leaves "x" with its quotes and escapes intact.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// The envelope keeps "success", "data" and "message" first, as the backend writes them.
QByteArray envelopeBytes(bool success, const QJsonValue& data, const QString& message,
                         const QJsonObject& extra) {
    QByteArray out = "{\"success\":";
    out += success ? "true" : "false";
    out += ",\"data\":" + jsonText(data);
    out += ",\"message\":" + jsonText(message);
    // Extra keys follow in QJsonObject's iteration order, which is sorted by key.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        out += "," + jsonText(it.key()) + ":" + jsonText(it.value());
    out += "}";
    return out;
}

}  // namespace

bool ApiRequest::hasQuery(const QString& key) const {
    // A linear scan of the query pairs. queryValue below also returns the first pair with a
    // matching key.
    for (const auto& [k, v] : query)
        if (k == key) return true;
    return false;
}

QString ApiRequest::queryValue(const QString& key) const {
    for (const auto& [k, v] : query)
        if (k == key) return v;
    return {};
}

QJsonObject ApiRequest::jsonBody() const {
    // An empty or whitespace-only body reads as an empty object, so POSTs without a body still
    // pass.
    if (body.trimmed().isEmpty()) return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw HttpError{400, QStringLiteral("Corpo da requisição inválido: JSON malformado")};
    if (!doc.isObject())
        throw HttpError{400, QStringLiteral("Corpo da requisição deve ser um objeto JSON")};
    return doc.object();
}

qint64 ApiRequest::argId(int index) const {
    // An index past the captured segments reads as empty text, which then fails to parse.
    const QString text = index < args.size() ? args[index] : QString();
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    // toLongLong accepts a leading "+", so that form is refused separately, along with zero and
    // negatives. Example: "42" gives 42, while "+42", "0" and "4x" each raise 400.
    if (!ok || id <= 0 || text.startsWith(QLatin1Char('+')))
        throw HttpError{400, QStringLiteral("Identificador inválido")};
    return id;
}

ApiReply ApiReply::ok(const QJsonValue& data, const QString& message) {
    return envelope(true, data, message, {});
}

ApiReply ApiReply::envelope(bool success, const QJsonValue& data, const QString& message,
                            const QJsonObject& extra) {
    ApiReply r;
    r.body = envelopeBytes(success, data, message, extra);
    return r;
}

ApiReply ApiReply::refused(const QString& message) {
    ApiReply r;
    // Status stays at the default 200. Of these builders, only error sets another status.
    r.body = envelopeBytes(false, QJsonValue::Null, message, {});
    return r;
}

ApiReply ApiReply::error(int status, const QString& message) {
    ApiReply r;
    r.status = status;
    r.body = envelopeBytes(false, QJsonValue::Null, message, {});
    return r;
}

ApiReply ApiReply::raw(QByteArray body, QByteArray contentType) {
    ApiReply r;
    r.body = std::move(body);
    r.contentType = std::move(contentType);
    return r;
}

void RouteTable::add(const QByteArray& method, const QString& pattern, Access access,
                     Handler handler) {
    Route route;
    route.method = method;
    // A leading "/" marks a site route, matched against the whole request path instead of the part
    // below the API root.
    route.absolute = pattern.startsWith(QLatin1Char('/'));
    route.segments = splitPath(pattern);
    route.access = access;
    route.handler = std::move(handler);
    m_routes.push_back(std::move(route));
}

RouteTable::Match RouteTable::find(const QByteArray& method, const QString& apiPath, bool underApi,
                                   const QString& absolutePath) const {
    Match match;
    const QStringList apiSegments = splitPath(apiPath);
    const QStringList absoluteSegments = splitPath(absolutePath);
    for (const Route& route : m_routes) {
        // Routes relative to the API root are skipped for requests outside it.
        if (!route.absolute && !underApi) continue;
        QStringList args;
        if (!segmentsMatch(route.segments, route.absolute ? absoluteSegments : apiSegments, &args))
            continue;
        // The path matched under another method, so this is recorded and the search goes on for a
        // route with the requested method.
        if (route.method != method) {
            match.pathKnown = true;
            continue;
        }
        match.route = &route;
        match.args = args;
        // The first route that matches both path and method wins, so routes added earlier take
        // precedence.
        return match;
    }
    return match;
}

QByteArray ApiRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

}  // namespace devbackend
