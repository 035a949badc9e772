/*
 * Shared steps for route handlers: finding the signed-in caller, checking a permission key against
 * the role table, and reading typed query parameters. Each failure is thrown as HttpError, so a
 * handler calls these in sequence and the server turns the throw into a reply.
 */
#include "route_helpers.h"

#include <QRegularExpression>

#include "roles.h"

namespace devbackend {

User& caller(Backend& backend, const ApiRequest& request) {
    // signedIn() dereferences the session without checking it, so this needs a SignedIn route. A
    // token whose user no longer exists yields 401.
    User* user = backend.state.user(request.signedIn().userId);
    if (!user)
        throw HttpError{401, QStringLiteral("Sessão inválida ou expirada. Faça login novamente.")};
    return *user;
}

void requirePermission(Backend& backend, const ApiRequest& request, const QString& key) {
    // Goes through caller first, so a vanished user gets 401 before any 403.
    if (!roleHolds(caller(backend, request).userType, key))
        throw HttpError{403, QStringLiteral("Você não tem permissão para esta operação")};
}

bool looksLikeEmail(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    // Text longer than 254 characters fails before the pattern runs. The pattern needs exactly one
    // "@", no whitespace, and a dot somewhere after the "@".
    return text.size() <= 254 && pattern.match(text).hasMatch();
}

QString sortKey(const QString& text) {
    QString key;
    // Form D splits "Á" into "A" plus a combining accent. Lower-casing and then dropping the
    // non-spacing marks leaves "a".
    for (const QChar c : text.normalized(QString::NormalizationForm_D).toLower())
        if (c.category() != QChar::Mark_NonSpacing) key.append(c);
    return key;
}

qint64 queryInteger(const ApiRequest& request, const QString& key, qint64 fallback, qint64 min,
                    qint64 max) {
    if (!request.hasQuery(key)) return fallback;
    const QString text = request.queryValue(key).trimmed();
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // A present but empty value fails to parse. Example: with min 1, the values "", "abc" and "0"
    // all raise 400.
    if (!ok || value < min || value > max)
        throw HttpError{400, QStringLiteral("Parâmetro \"%1\" inválido").arg(key)};
    return value;
}

bool queryFlag(const ApiRequest& request, const QString& key, bool fallback) {
    if (!request.hasQuery(key)) return fallback;
    const QString text = request.queryValue(key).trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1")) return true;
    if (text == QLatin1String("false") || text == QLatin1String("0")) return false;
    throw HttpError{400, QStringLiteral("Parâmetro \"%1\" inválido").arg(key)};
}

std::optional<QDate> queryDate(const ApiRequest& request, const QString& key) {
    // Presence is not checked separately: an absent key and an empty value both yield no filter.
    const QString text = request.queryValue(key).trimmed();
    if (text.isEmpty()) return std::nullopt;
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) throw HttpError{400, QStringLiteral("Parâmetro \"%1\" inválido").arg(key)};
    return date;
}

}  // namespace devbackend
