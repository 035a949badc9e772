#include "services/multi_tenant_auth_service.h"

#include <QByteArray>
#include <QDebug>
#include <QStringDecoder>

#include "models/company.h"
#include "services/api_service.h"
#include "services/preference_keys.h"
#include "services/preference_store.h"
#include "utils/app_exception.h"
#include "utils/date_time.h"
#include "utils/format_exception.h"
#include "utils/json_type_error.h"
#include "utils/outcome.h"

namespace {

namespace K = PreferenceKeys;

PreferenceStore& store() {
    return PreferenceStore::instance();
}

QString key(const char* name) {
    return QString::fromLatin1(name);
}

// Padded Base64 in blocks of four characters, '=' only to fill the last one.
// Both alphabets are read, even mixed in one text: "+" and "-" are the same
// digit, as are "/" and "_". Anything else is not a token we can look into.
std::optional<QByteArray> decodePaddedBase64(const QString& text) {
    if (text.size() % 4 != 0) return std::nullopt;
    auto digit = [](char16_t c) -> int {
        if (c >= u'A' && c <= u'Z') return c - u'A';
        if (c >= u'a' && c <= u'z') return c - u'a' + 26;
        if (c >= u'0' && c <= u'9') return c - u'0' + 52;
        if (c == u'+' || c == u'-') return 62;
        if (c == u'/' || c == u'_') return 63;
        return -1;
    };
    qsizetype padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == u'=')
        ++padding;
    QByteArray out;
    out.reserve(text.size() / 4 * 3);
    quint32 bits = 0;
    int count = 0;
    for (qsizetype i = 0; i < text.size() - padding; ++i) {
        const int value = digit(text[i].unicode());
        if (value < 0) return std::nullopt;
        bits = (bits << 6) | quint32(value);
        if (++count == 4) {
            out += char(bits >> 16);
            out += char(bits >> 8);
            out += char(bits);
            bits = 0;
            count = 0;
        }
    }
    if (count == 2) {
        out += char(bits >> 4);
    } else if (count == 3) {
        out += char(bits >> 10);
        out += char(bits >> 2);
    }
    return out;
}

const OrderedJson& requireObject(const OrderedJson& value, const char* name) {
    if (!value.isObject())
        throw JsonTypeError(QString::fromLatin1(name), value.typeName(),
                            QStringLiteral("Map<String, dynamic>"));
    return value;
}

QString requireText(const OrderedJson& value, const char* name) {
    if (!value.isString())
        throw JsonTypeError(QString::fromLatin1(name), value.typeName(), QStringLiteral("String"));
    return value.toString();
}

void saveIdentity(const User& user) {
    if (!user.id) throw AppException(QStringLiteral("usuário sem id não pode ser salvo"));
    PreferenceStore& s = store();
    PreferenceStore::Batch batch(s);
    s.setInt(key(K::userId), *user.id);
    s.setString(key(K::userEmail), user.email);
    s.setString(key(K::userName), user.name);
    s.setString(key(K::userType), user.userType);
}

// Company keys the user does not carry keep their stored values.
void saveCompany(const User& user) {
    PreferenceStore& s = store();
    PreferenceStore::Batch batch(s);
    if (user.companyId) s.setInt(key(K::companyId), *user.companyId);
    if (user.companyName) s.setString(key(K::companyName), *user.companyName);
    if (user.companyTradeName) s.setString(key(K::companyTradeName), *user.companyTradeName);
    if (user.subdomain) s.setString(key(K::subdomain), *user.subdomain);
    if (user.planType) s.setString(key(K::planType), *user.planType);
}

// The user kept with the session; none when a part is missing, a failure
// when a key holds another kind.
std::optional<User> readStoredUser() {
    const PreferenceStore& s = store();
    const auto id = s.getInt(key(K::userId));
    const auto email = s.getString(key(K::userEmail));
    const auto name = s.getString(key(K::userName));
    const auto type = s.getString(key(K::userType));
    const auto companyId = s.getInt(key(K::companyId));
    const auto companyName = s.getString(key(K::companyName));
    if (!id || !email || !name || !type) return std::nullopt;
    User user;
    user.id = id;
    user.email = *email;
    user.name = *name;
    user.userType = *type;
    user.companyId = companyId;
    user.companyName = companyName;
    user.companyTradeName = s.getString(key(K::companyTradeName));
    user.subdomain = s.getString(key(K::subdomain));
    user.planType = s.getString(key(K::planType));
    return user;
}

// The outcome of a sign-in or sign-up; a failure on the way (network, a reply
// of the wrong shape, a store that cannot be written) is logged and shown as
// a connection error.
LoginResult orConnectionError(const Outcome<LoginResult>& outcome, const char* logPrefix) {
    if (outcome.ok()) return outcome.value();
    qDebug().noquote() << logPrefix << outcome.error();
    return LoginResult::error(QStringLiteral("Erro de conexão"));
}

const char* const kSessionKeys[] = {K::userId,    K::userEmail,   K::userName,         K::userType,
                                    K::companyId, K::companyName, K::companyTradeName, K::subdomain,
                                    K::planType,  K::isLoggedIn};

}  // namespace

QCoro::Task<LoginResult> MultiTenantAuthService::login(QString email, QString password,
                                                       std::optional<qint64> companyId) {
    // The e-mail stays out of the console: logs are shared when asking for help.
    qDebug().noquote() << "🌐 MULTI TENANT LOGIN: companyId:"
                       << (companyId ? QString::number(*companyId) : QStringLiteral("null"));
    const Outcome<LoginResult> outcome = co_await attempt(_signIn(email, password, companyId));
    co_return orConnectionError(outcome, "Erro no login:");
}

QCoro::Task<LoginResult> MultiTenantAuthService::_signIn(QString email, QString password,
                                                         std::optional<qint64> companyId) {
    const OrderedJson reply = co_await ApiService::multiTenantLogin(email, password, companyId);
    const OrderedJson* data = reply.find(u"data");
    if (envelope::succeeded(reply) && data && !data->isNull()) {
        const OrderedJson* selection = data->find(u"requires_company_selection");
        if (selection && selection->isBool() && selection->toBool()) {
            QList<Company> companies;
            const OrderedJson list = data->value(u"companies");
            if (!list.isArray())
                throw JsonTypeError(QStringLiteral("companies"), list.typeName(),
                                    QStringLiteral("List<dynamic>"));
            for (const OrderedJson& company : list.elements())
                companies.append(Company::fromMap(requireObject(company, "companies")));
            const OrderedJson* type = data->find(u"user_type");
            const bool superAdmin = type && type->isString() && type->toString() == u"super_admin";
            co_return LoginResult::companySelection(companies, superAdmin);
        }
    }
    co_return co_await _adoptSessionOf(reply, QStringLiteral("Erro no login"));
}

QCoro::Task<LoginResult> MultiTenantAuthService::register_(QString name, QString email,
                                                           QString password, QString companyName) {
    qDebug().noquote() << "🌐 MULTI TENANT REGISTER: company:" << companyName;
    const Outcome<LoginResult> outcome =
        co_await attempt(_signUp(name, email, password, companyName));
    co_return orConnectionError(outcome, "Erro no cadastro:");
}

QCoro::Task<LoginResult> MultiTenantAuthService::_signUp(QString name, QString email,
                                                         QString password, QString companyName) {
    const OrderedJson reply = co_await ApiService::register_(companyName, email, name, password);
    co_return co_await _adoptSessionOf(reply, QStringLiteral("Erro no cadastro"));
}

QCoro::Task<LoginResult> MultiTenantAuthService::_adoptSessionOf(OrderedJson reply,
                                                                 QString refusedText) {
    // A "data" of null is no data: the reply is a refusal like any other.
    const OrderedJson* data = reply.find(u"data");
    if (!envelope::succeeded(reply) || !data || data->isNull())
        co_return LoginResult::error(envelope::message(reply, refusedText));
    const auto [user, token] = readSession(*data);
    co_await adoptSession(user, token);
    co_return LoginResult::success(user);
}

std::pair<User, QString> MultiTenantAuthService::readSession(const OrderedJson& data) {
    User user = User::fromMap(requireObject(data.value(u"user"), "user"));
    QString token = requireText(data.value(u"token"), "token");
    return {std::move(user), std::move(token)};
}

QCoro::Task<> MultiTenantAuthService::adoptSession(User user, QString token) {
    co_await _saveLoginState(user, token);
    ApiService::setAuthToken(token);
}

QCoro::Task<> MultiTenantAuthService::_saveLoginState(User user, QString token) {
    saveIdentity(user);
    co_await store().saveAuthToken(token);
    PreferenceStore::Batch batch(store());
    store().setBool(key(K::isLoggedIn), true);
    saveCompany(user);
}

void MultiTenantAuthService::_saveUserData(const User& user) {
    PreferenceStore::Batch batch(store());
    saveIdentity(user);
    saveCompany(user);
}

QCoro::Task<> MultiTenantAuthService::initializeAuth() {
    const Outcome<void> outcome = co_await attempt(_applyStoredToken());
    if (!outcome.ok()) qDebug().noquote() << "Erro ao inicializar autenticação:" << outcome.error();
}

QCoro::Task<> MultiTenantAuthService::_applyStoredToken() {
    // A token is only ever stored after the user it belongs to, and a sign-out
    // removes the user before the token. With no user on file there is no
    // session to restore: the system's credential store (and the libraries it
    // loads) is left alone, and a token a failed sign-out could not remove is
    // not handed to the backend client. A token still in the preference file
    // (from an older version) is read, so it can move into the store.
    const bool sessionOnFile =
        store().contains(key(K::userId)) || isLoggedIn() || store().contains(key(K::authToken));
    std::optional<QString> token;
    if (sessionOnFile) token = co_await store().readAuthToken();
    if (!token) {
        qDebug().noquote() << "🔑 NENHUM TOKEN ENCONTRADO NO STORAGE";
        co_return;
    }
    qDebug().noquote() << "🔑 TOKEN SALVO ENCONTRADO, APLICANDO AO CLIENTE";
    ApiService::setAuthToken(*token);
    co_await _checkAndRefreshToken();
}

QCoro::Task<> MultiTenantAuthService::_checkAndRefreshToken() {
    const Outcome<void> outcome = co_await attempt(_checkTokenExpiry());
    if (!outcome.ok()) qDebug().noquote() << "Erro ao verificar token:" << outcome.error();
}

QCoro::Task<> MultiTenantAuthService::_checkTokenExpiry() {
    const std::optional<QString> token = co_await store().readAuthToken();
    if (!token) co_return;
    const std::optional<qint64> exp = _readExpiry(*token);
    if (!exp) co_return;
    // Counted from now to the microsecond: a fraction of a second can decide the day.
    const qint64 left = *exp * 1'000'000 - DateTime::now().microsecondsSinceEpoch();
    const qint64 days = left / 86'400'000'000LL;  // truncated toward zero
    if (days >= 7) co_return;
    qDebug().noquote() << "🔄 TOKEN PRÓXIMO DO VENCIMENTO, TENTANDO RENOVAR...";
    if (!store().contains(key(K::userEmail))) co_return;
    const ApiService::TokenValidation validation = co_await ApiService::validateToken();
    if (validation.reply && envelope::succeeded(*validation.reply))
        qDebug().noquote() << "✅ TOKEN AINDA VÁLIDO";
}

bool MultiTenantAuthService::isLoggedIn() const {
    return store().getBool(key(K::isLoggedIn)).value_or(K::flagDefault(K::isLoggedIn));
}

std::optional<qint64> MultiTenantAuthService::_readExpiry(const QString& token) {
    const std::optional<QByteArray> decoded = decodePaddedBase64(token);
    if (!decoded || token.isEmpty())
        throw FormatException(QStringLiteral("token não está em Base64"));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(*decoded);
    if (utf8.hasError()) throw FormatException(QStringLiteral("token não é UTF-8"));
    QString error;
    const OrderedJson json = OrderedJson::parse(text.toUtf8(), &error);
    if (!error.isEmpty()) throw FormatException(error);
    if (!json.isObject()) throw FormatException(QStringLiteral("token não é um objeto JSON"));
    const OrderedJson* exp = json.find(u"exp");
    if (!exp || exp->isNull()) return std::nullopt;
    if (!exp->isInteger())
        throw JsonTypeError(QStringLiteral("exp"), exp->typeName(), QStringLiteral("int"));
    // Beyond about ±270,000 years no date can hold it.
    if (exp->toInteger() > 8'640'000'000'000LL || exp->toInteger() < -8'640'000'000'000LL)
        throw FormatException(QStringLiteral("exp fora do intervalo de datas"));
    return exp->toInteger();
}

bool MultiTenantAuthService::_isTokenExpiredLocally(const QString& token) {
    const Outcome<std::optional<qint64>> exp = attemptNow([&] { return _readExpiry(token); });
    if (!exp.ok()) {
        qDebug().noquote() << "Erro ao verificar expiração do token:" << exp.error();
        return false;
    }
    if (!exp.value()) return false;
    // exp is within ±8.64e12 s, so its microseconds fit in 64 bits.
    return *exp.value() * 1'000'000 < DateTime::now().microsecondsSinceEpoch() + 300'000'000;
}

std::optional<User> MultiTenantAuthService::_getUserFromLocalData() const {
    const Outcome<std::optional<User>> stored = attemptNow([] { return readStoredUser(); });
    if (stored.ok()) return stored.value();
    qDebug().noquote() << "Erro ao carregar dados locais:" << stored.error();
    return std::nullopt;
}

namespace {

// The user the backend confirms for the token now in use, stored with the
// session; none when it does not confirm (`validation` says why).
QCoro::Task<std::optional<User>> confirmUser(MultiTenantAuthService& service,
                                             ApiService::TokenValidation& validation) {
    validation = co_await ApiService::validateToken();
    if (!validation.reply || !envelope::succeeded(*validation.reply)) co_return std::nullopt;
    const User user =
        User::fromMap(requireObject(validation.reply->value(u"data").value(u"user"), "user"));
    service._saveUserData(user);
    co_return user;
}

// A validation that did not get an answer: the stored user, when there is one.
QCoro::Task<std::optional<User>> afterValidationFailure(MultiTenantAuthService& service,
                                                        std::optional<User> stored,
                                                        QString failure) {
    qDebug().noquote() << "⚠️ ERRO DE REDE NA VALIDAÇÃO:" << failure;
    if (!stored) {
        if (failure.contains(QLatin1String("401")) || failure.contains(QLatin1String("Token"))) {
            const Outcome<void> loggedOut = co_await attempt(service.logout());
            if (!loggedOut.ok())
                qDebug().noquote() << "Erro ao obter usuário atual:" << loggedOut.error();
        }
        co_return std::nullopt;
    }
    qDebug().noquote() << "📱 USANDO DADOS LOCAIS POR FALHA DE REDE";
    co_return stored;
}

}  // namespace

QCoro::Task<std::optional<User>> MultiTenantAuthService::getCurrentUser() {
    const Outcome<std::optional<User>> outcome = co_await attempt(_restoreUser());
    if (outcome.ok()) co_return outcome.value();
    qDebug().noquote() << "Erro ao obter usuário atual:" << outcome.error();
    co_return std::nullopt;
}

QCoro::Task<std::optional<User>> MultiTenantAuthService::_restoreUser() {
    const auto id = store().getInt(key(K::userId));
    const std::optional<QString> token = co_await store().readAuthToken();
    if (!id || !token) co_return std::nullopt;
    if (_isTokenExpiredLocally(*token)) {
        qDebug().noquote() << "🔑 TOKEN EXPIRADO LOCALMENTE";
        co_await logout();
        co_return std::nullopt;
    }
    ApiService::setAuthToken(*token);
    const std::optional<User> stored = _getUserFromLocalData();

    ApiService::TokenValidation validation;
    const Outcome<std::optional<User>> confirmed = co_await attempt(confirmUser(*this, validation));
    if (!confirmed.ok())
        co_return co_await afterValidationFailure(*this, stored, confirmed.error());
    if (confirmed.value()) co_return confirmed.value();
    // The backend turned the token down: the stored session is over,
    // whatever is kept locally.
    if (validation.refused) {
        qDebug().noquote() << "🔑 TOKEN RECUSADO PELO SERVIDOR";
        co_await logout();
        co_return std::nullopt;
    }
    if (!stored) {
        co_await logout();
        co_return std::nullopt;
    }
    qDebug().noquote() << "⚠️ VALIDAÇÃO FALHOU, USANDO DADOS LOCAIS";
    co_return stored;
}

QCoro::Task<> MultiTenantAuthService::logout() {
    // Whatever fails below, this run forgets the credential first.
    ApiService::clearAuthToken();
    std::exception_ptr firstFailure;
    {
        PreferenceStore::Batch batch(store());
        for (const char* name : kSessionKeys) {
            try {
                store().remove(key(name));
            } catch (...) {
                if (!firstFailure) firstFailure = std::current_exception();
            }
        }
    }
    try {
        co_await store().removeAuthToken();
    } catch (...) {
        if (!firstFailure) firstFailure = std::current_exception();
    }
    qDebug().noquote() << "🚪 LOGOUT REALIZADO - DADOS DE AUTH REMOVIDOS";
    if (firstFailure) std::rethrow_exception(firstFailure);
}
