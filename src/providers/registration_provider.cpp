#include "providers/registration_provider.h"

#include <QDebug>

#include "models/user.h"
#include "providers/auth_provider.h"
#include "services/api_service.h"
#include "services/app_exception.h"
#include "services/multi_tenant_auth_service.h"
#include "services/registration_service.h"
#include "utils/json_type_error.h"

namespace {

bool succeeded(const OrderedJson& reply) {
    const OrderedJson* success = reply.find(u"success");
    return success && success->isBool() && success->toBool();
}

// A text entry of the reply; none when absent or null, a failure for any
// other kind.
std::optional<QString> optionalText(const OrderedJson& map, const char* key) {
    const OrderedJson* value = map.find(QLatin1String(key));
    if (!value || value->isNull()) return std::nullopt;
    if (!value->isString())
        throw JsonTypeError(QString::fromLatin1(key), value->typeName(), QStringLiteral("String?"));
    return value->toString();
}

const OrderedJson& requireObject(const OrderedJson& value, const char* key) {
    if (!value.isObject())
        throw JsonTypeError(QString::fromLatin1(key), value.typeName(),
                            QStringLiteral("Map<String, dynamic>"));
    return value;
}

QString requireText(const OrderedJson& value, const char* key) {
    if (!value.isString())
        throw JsonTypeError(QString::fromLatin1(key), value.typeName(), QStringLiteral("String"));
    return value.toString();
}

}  // namespace

RegistrationProvider::RegistrationProvider()
    : RegistrationProvider(std::make_unique<RegistrationService>()) {}

RegistrationProvider::RegistrationProvider(std::unique_ptr<RegistrationService> service)
    : m_service(std::move(service)), m_sessionService(std::make_unique<MultiTenantAuthService>()) {}

RegistrationProvider::~RegistrationProvider() = default;

void RegistrationProvider::_setLoading(bool loading) {
    m_isLoading = loading;
    notifyListeners();
}

void RegistrationProvider::_setError(const QString& error) {
    m_error = error;
    notifyListeners();
}

QCoro::Task<bool> RegistrationProvider::saveStep1Data(OrderedJson data) {
    // The old error goes before anyone hears of the new request.
    m_error.reset();
    _setLoading(true);
    qDebug().noquote() << "🔄 SALVANDO DADOS DA ETAPA 1";
    bool accepted = false;
    QString failure;
    try {
        const OrderedJson reply = co_await m_service->saveStep1(data);
        if (succeeded(reply)) {
            m_sessionToken = optionalText(reply, "session_token");
            qDebug().noquote() << "✅ ETAPA 1 SALVA COM SUCESSO";
            accepted = true;
        } else {
            _setError(
                optionalText(reply, "message").value_or(QStringLiteral("Erro ao salvar dados")));
        }
    } catch (const std::exception&) {
        failure = exceptionText(std::current_exception());
    }
    if (!failure.isEmpty()) _setError(QStringLiteral("Erro de conexão: ") + failure);
    _setLoading(false);
    co_return accepted;
}

QCoro::Task<bool> RegistrationProvider::completeRegistration(OrderedJson companyData,
                                                             AuthProvider* authProvider) {
    if (!m_sessionToken) {
        _setError(QStringLiteral("Sessão inválida. Reinicie o cadastro."));
        co_return false;
    }
    // The old error goes before anyone hears of the new request.
    m_error.reset();
    _setLoading(true);
    // The company's data stays out of the console: logs get shared.
    qDebug().noquote() << "🔄 FINALIZANDO REGISTRO";
    bool done = false;
    QString failure;
    try {
        const OrderedJson reply =
            co_await m_service->completeRegistration(*m_sessionToken, companyData);
        const OrderedJson* data = reply.find(u"data");
        if (succeeded(reply) && data && !data->isNull()) {
            const User user = User::fromMap(requireObject(data->value(u"user"), "user"));
            const QString token = requireText(data->value(u"token"), "token");
            co_await m_sessionService->saveLoginState(user, token);
            ApiService::setAuthToken(token);
            if (authProvider) authProvider->setCurrentUser(user);
            qDebug().noquote() << "✅ AUTHPROVIDER ATUALIZADO COM NOVO USUÁRIO";
            qDebug().noquote() << "✅ REGISTRO CONCLUÍDO COM SUCESSO";
            qDebug().noquote() << "   Token salvo persistentemente";
            qDebug().noquote() << "   Tipo de usuário:" << user.userType;
            m_sessionToken.reset();
            done = true;
        } else {
            _setError(optionalText(reply, "message")
                          .value_or(QStringLiteral("Erro ao finalizar cadastro")));
        }
    } catch (const std::exception&) {
        failure = exceptionText(std::current_exception());
    }
    if (!failure.isEmpty()) _setError(QStringLiteral("Erro de conexão: ") + failure);
    _setLoading(false);
    co_return done;
}
