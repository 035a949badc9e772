/*
 * Runs the two sign-up requests through the held RegistrationService and keeps the state the pages
 * read. Each public call clears the error, raises the loading flag, awaits a private step through
 * attempt() so a raised failure comes back as an Outcome, then lowers the flag. Step 1 stores the
 * session token that step 2 requires; step 2 hands the returned user and token to AuthProvider and
 * only then drops the token. After every await a QPointer check returns false before any member is
 * touched if the provider was destroyed meanwhile.
 */
#include "providers/registration_provider.h"

#include <QDebug>
#include <QPointer>

#include "models/user.h"
#include "providers/auth_provider.h"
#include "services/api_service.h"
#include "services/multi_tenant_auth_service.h"
#include "services/registration_service.h"
#include "utils/json_type_error.h"
#include "utils/outcome.h"

namespace {

// A text entry of the reply; none when absent or null, a failure for any
// other kind.
std::optional<QString> optionalText(const OrderedJson& map, const char* key) {
    // Absent or null gives none; a number or object throws JsonTypeError out of _sendStep1, so an
    // accepted step 1 with a mistyped token still ends as a failure.
    const OrderedJson* value = map.find(QLatin1String(key));
    if (!value || value->isNull()) return std::nullopt;
    if (!value->isString())
        throw JsonTypeError(QString::fromLatin1(key), value->typeName(), QStringLiteral("String?"));
    return value->toString();
}

}  // namespace

RegistrationProvider::RegistrationProvider()
    : RegistrationProvider(std::make_unique<RegistrationService>()) {}

RegistrationProvider::RegistrationProvider(std::unique_ptr<RegistrationService> service)
    : m_service(std::move(service)) {}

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
    QPointer<RegistrationProvider> alive(this);
    // A refusal in the reply is handled inside the step (its message becomes the error, the result
    // false); only a failure raised by the step lands here, and is prefixed "Erro de conexão: ".
    const Outcome<bool> accepted = co_await attempt(_sendStep1(std::move(data)));
    if (!alive) co_return false;
    if (!accepted.ok()) _setError(QStringLiteral("Erro de conexão: ") + accepted.error());
    _setLoading(false);
    // True only when the step ran to its end and the backend accepted.
    co_return accepted.ok() && accepted.value();
}

QCoro::Task<bool> RegistrationProvider::_sendStep1(OrderedJson data) {
    QPointer<RegistrationProvider> alive(this);
    const OrderedJson reply = co_await m_service->saveStep1(data);
    if (!alive) co_return false;
    if (!envelope::succeeded(reply)) {
        _setError(envelope::message(reply, QStringLiteral("Erro ao salvar dados")));
        co_return false;
    }
    // A new step 1 replaces any earlier token; an accepted reply without one leaves it empty, and
    // completeRegistration then stops at "Sessão inválida".
    m_sessionToken = optionalText(reply, "session_token");
    qDebug().noquote() << "✅ ETAPA 1 SALVA COM SUCESSO";
    co_return true;
}

QCoro::Task<bool> RegistrationProvider::completeRegistration(OrderedJson companyData,
                                                             AuthProvider* authProvider) {
    Q_ASSERT(authProvider);
    // Checked before the loading flag is raised: no request is sent and no loading change is
    // notified.
    if (!m_sessionToken) {
        _setError(QStringLiteral("Sessão inválida. Reinicie o cadastro."));
        co_return false;
    }
    // The old error goes before anyone hears of the new request.
    m_error.reset();
    _setLoading(true);
    // The company's data stays out of the console: logs get shared.
    qDebug().noquote() << "🔄 FINALIZANDO REGISTRO";
    QPointer<RegistrationProvider> alive(this);
    const Outcome<bool> done = co_await attempt(_finish(std::move(companyData), authProvider));
    // The sign-up page may be gone (and this provider with it) while the reply was on its way.
    if (!alive) co_return false;
    if (!done.ok()) _setError(QStringLiteral("Erro de conexão: ") + done.error());
    _setLoading(false);
    co_return done.ok() && done.value();
}

QCoro::Task<bool> RegistrationProvider::_finish(OrderedJson companyData,
                                                AuthProvider* authProvider) {
    QPointer<RegistrationProvider> alive(this);
    QPointer<AuthProvider> auth(authProvider);
    const OrderedJson reply =
        co_await m_service->completeRegistration(*m_sessionToken, companyData);
    // The AuthProvider is checked too, since it is used right after the reply.
    if (!alive || !auth) co_return false;
    const OrderedJson* data = reply.find(u"data");
    // Success needs both an envelope that succeeded and a non-null "data" holding the session.
    if (!envelope::succeeded(reply) || !data || data->isNull()) {
        _setError(envelope::message(reply, QStringLiteral("Erro ao finalizar cadastro")));
        co_return false;
    }
    const auto [user, token] = MultiTenantAuthService::readSession(*data);
    co_await authProvider->adoptSession(user, token);
    if (!alive) co_return false;
    qDebug().noquote() << "✅ AUTHPROVIDER ATUALIZADO COM NOVO USUÁRIO";
    qDebug().noquote() << "✅ REGISTRO CONCLUÍDO COM SUCESSO";
    qDebug().noquote() << "   Token salvo persistentemente";
    qDebug().noquote() << "   Tipo de usuário:" << user.userType;
    // Dropped only here: every failure keeps the token, so step 2 can be sent again with it.
    m_sessionToken.reset();
    co_return true;
}
