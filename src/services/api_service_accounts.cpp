/*
 * Sends the account calls of ApiService and UserManagementExtension. Each one builds a JSON body
 * or a path, awaits one of the shared _post, _get, _put or _delete helpers and returns the decoded
 * reply unchanged. validateToken is the exception: it turns either the reply or a thrown
 * ApiException into a TokenValidation, whose refused flag tells the caller whether to drop the
 * token.
 */
#include <QDebug>

#include "services/api_service.h"

QCoro::Task<OrderedJson> ApiService::multiTenantLogin(QString email, QString password,
                                                      std::optional<qint64> companyId) {
    OrderedJson body = OrderedJson::object();
    body.insert("email", email);
    body.insert("password", password);
    // company_id is sent as a decimal string, and it is left out of the body entirely when no
    // company is given.
    if (companyId) body.insert("company_id", QString::number(*companyId));
    co_return co_await _post(QStringLiteral("simple_auth.php"), body);
}

QCoro::Task<OrderedJson> ApiService::register_(QString companyName, QString email, QString name,
                                               QString password) {
    OrderedJson body = OrderedJson::object();
    body.insert("name", name);
    body.insert("email", email);
    body.insert("password", password);
    body.insert("company_name", companyName);
    co_return co_await _post(QStringLiteral("register.php"), body);
}

QCoro::Task<ApiService::TokenValidation> ApiService::validateToken() {
    TokenValidation outcome;
    try {
        outcome.reply = co_await _post(QStringLiteral("auth/validate"), OrderedJson::object());
        // A reply that arrives but whose envelope does not report success counts as a refusal. The
        // reply is kept in the outcome for the caller either way.
        outcome.refused = !envelope::succeeded(*outcome.reply);
    } catch (const ApiException& e) {
        // Only an answer of the backend can refuse the token; anything else
        // means it could not be asked, and the token stays as it was.
        outcome.refused = e.statusCode() == 401 || e.statusCode() == 403;
        qDebug().noquote() << "⚠️ Validação do token falhou:" << e.toString();
    }
    co_return outcome;
}

// Percent-encodes the UTF-8 bytes of text. ASCII letters, digits and -_.!~*'() pass through, and
// every other byte becomes % followed by two uppercase hex digits, so "a b" gives "a%20b".
QByteArray UserManagementExtension::encodeUriComponent(const QString& text) {
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const char c : text.toUtf8()) {
        // Read as unsigned so that bytes of multi-byte characters (0x80 and up) shift to a table
        // index from 0 to 15 rather than a negative one.
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
            QByteArrayView("-_.!~*'()").contains(c)) {
            out += c;
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 0xF];
        }
    }
    return out;
}

QCoro::Task<OrderedJson> UserManagementExtension::getUsersWithPermissions(
    std::optional<QString> search) {
    QString path = QStringLiteral("user_management");
    // An empty search sends the bare path, just as no search does.
    if (search && !search->isEmpty())
        path += QStringLiteral("?search=") + QString::fromLatin1(encodeUriComponent(*search));
    co_return co_await ApiService::_get(path);
}

QCoro::Task<OrderedJson> UserManagementExtension::createUser(OrderedJson userData) {
    co_return co_await ApiService::_post(QStringLiteral("user_management"), userData);
}

QCoro::Task<OrderedJson> UserManagementExtension::updateUser(qint64 userId, OrderedJson userData) {
    co_return co_await ApiService::_put(QStringLiteral("user_management/%1").arg(userId), userData);
}

QCoro::Task<OrderedJson> UserManagementExtension::deleteUser(qint64 userId) {
    co_return co_await ApiService::_delete(QStringLiteral("user_management/%1").arg(userId));
}
