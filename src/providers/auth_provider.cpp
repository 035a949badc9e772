#include "providers/auth_provider.h"

#include <QDebug>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <utility>

#include "providers/products_provider.h"
#include "providers/provider_registry.h"
#include "providers/sales_provider.h"
#include "services/api_service.h"
#include "services/multi_tenant_auth_service.h"
#include "services/product_image_cache.h"
#include "utils/outcome.h"

namespace {

const QString kEveryone = QStringLiteral("*");

struct Permission {
    const char* key;
    QStringList holders;
};

const QList<Permission>& table() {
    static const QList<Permission> permissions = [] {
        const QString owner = QStringLiteral("owner"), admin = QStringLiteral("admin"),
                      manager = QStringLiteral("manager"),
                      supervisor = QStringLiteral("supervisor"), seller = QStringLiteral("seller"),
                      cashier = QStringLiteral("cashier"), viewer = QStringLiteral("viewer"),
                      superAdmin = QStringLiteral("super_admin");
        return QList<Permission>{
            {"admin", {admin, superAdmin}},
            {"super_admin", {superAdmin}},
            {"manage_companies", {superAdmin}},
            {"manage_users", {owner, superAdmin}},
            {"manage_users_limited", {admin, owner, superAdmin}},
            {"manage_company", {owner, superAdmin}},
            {"manage_products", {owner, admin, manager, supervisor, superAdmin}},
            {"create_products", {owner, admin, manager, supervisor, seller, superAdmin}},
            {"edit_products_basic", {owner, admin, manager, supervisor, seller, superAdmin}},
            {"view_products", {kEveryone}},
            {"manage_categories", {owner, admin, superAdmin}},
            {"manage_customers", {owner, admin, manager, supervisor, seller, superAdmin}},
            {"view_customers",
             {owner, admin, manager, supervisor, seller, cashier, viewer, superAdmin}},
            {"manage_suppliers", {owner, superAdmin}},
            {"manage_sales", {owner, admin, manager, supervisor, superAdmin}},
            {"create_sales", {owner, admin, manager, supervisor, seller, cashier, superAdmin}},
            {"view_own_sales", {seller}},
            {"view_sales_limited", {viewer}},
            {"manage_stock", {owner, admin, manager, superAdmin}},
            {"view_reports", {owner, admin, manager, superAdmin}},
            {"view_reports_limited", {supervisor}},
            {"view_financial", {owner, superAdmin}},
            {"manage_settings", {owner, superAdmin}},
            {"manage_settings_limited", {admin}},
            {"manage_payments", {owner, superAdmin}},
            {"vendas", {owner, admin, manager, supervisor, seller, cashier, superAdmin}},
            {"produtos", {owner, admin, manager, supervisor, seller, superAdmin}},
            {"clientes", {owner, admin, manager, supervisor, seller, superAdmin}},
            {"financeiro", {owner, superAdmin}},
            {"relatorios", {owner, admin, manager, superAdmin}},
            {"configuracoes", {kEveryone}},
            {"debug", {owner, admin, superAdmin}},
            {"view_profile", {kEveryone}},
            {"edit_profile", {kEveryone}},
            {"logout", {kEveryone}},
        };
    }();
    return permissions;
}

// The cart belongs to the user and company that filled it: on sign-out, or
// when someone else (or the same person in another company) takes over the
// session, it goes, with its credit-sale customer, before anyone else can
// finish it. The same user and company keep it (their own data saved anew).
void keepTheCartOnlyFor(const std::optional<User>& before, const std::optional<User>& after) {
    if (!before || !ProviderRegistry::instance().isCreated<SalesProvider>()) return;
    if (after && before->id == after->id && before->companyId == after->companyId) return;
    SalesProvider* cart = provider<SalesProvider>();
    if (cart->saleItems().isEmpty() && !cart->isFiadoMode() && !cart->currentSaleId()) return;
    qDebug().noquote() << "🔄 [AUTH_PROVIDER] Carrinho descartado: outra sessão";
    cart->clearCart();
}

}  // namespace

AuthProvider::AuthProvider() : m_service(std::make_shared<MultiTenantAuthService>()) {}

AuthProvider::~AuthProvider() = default;

std::optional<QString> AuthProvider::token() const {
    if (!m_user) return std::nullopt;
    return ApiService::authToken();
}

QString AuthProvider::currentCompanyName() const {
    if (m_user) {
        if (m_user->companyTradeName) return *m_user->companyTradeName;
        if (m_user->companyName) return *m_user->companyName;
    }
    return QStringLiteral("Empresa");
}

bool AuthProvider::isAdmin() const {
    return m_user && m_user->userType == u"admin";
}

bool AuthProvider::isOwner() const {
    return m_user && m_user->userType == u"owner";
}

QStringList AuthProvider::permissionHolders(const QString& key) {
    for (const Permission& p : table())
        if (key == QLatin1String(p.key)) return p.holders;
    return {};
}

QStringList AuthProvider::permissionKeys() {
    QStringList keys;
    for (const Permission& p : table()) keys.append(QString::fromLatin1(p.key));
    return keys;
}

bool AuthProvider::hasPermission(const QString& key) const {
    if (!m_user) return false;
    const QStringList holders = permissionHolders(key);
    return holders.contains(kEveryone) || holders.contains(m_user->userType);
}

void AuthProvider::_setLoading(bool loading) {
    m_isLoading = loading;
    notifyListeners();
}

void AuthProvider::_setError(const QString& error) {
    m_error = error;
    notifyListeners();
}

void AuthProvider::_clearError() {
    m_error.reset();
    notifyListeners();
}

void AuthProvider::setCurrentUser(const User& user) {
    keepTheCartOnlyFor(m_user, user);
    m_user = user;
    notifyListeners();
}

void AuthProvider::applyProfile(const User& user) {
    const Outcome<void> saved = attemptNow([&] { m_service->_saveUserData(user); });
    if (!saved.ok())
        qDebug().noquote() << "⚠️ [PROFILE] Erro ao salvar dados do usuário:" << saved.error();
    setCurrentUser(user);
}

bool AuthProvider::takeNewSession() {
    return std::exchange(m_newSession, false);
}

QCoro::Task<> AuthProvider::init() {
    QPointer<AuthProvider> self(this);
    _setLoading(true);
    const Outcome<void> restored = co_await attempt(_restore());
    if (!self) co_return;
    if (!restored.ok()) _setError(QStringLiteral("Erro ao inicializar: ") + restored.error());
    _setLoading(false);
}

QCoro::Task<> AuthProvider::_restore() {
    // The keyring can answer after the provider is gone (a sign-out that
    // clears the registry, the program closing): the service lives on with
    // this task, and nothing of the provider is touched once it is gone.
    QPointer<AuthProvider> self(this);
    const std::shared_ptr<MultiTenantAuthService> service = m_service;
    co_await service->initializeAuth();
    if (!self) co_return;
    if (service->isLoggedIn()) {
        std::optional<User> restored = co_await service->getCurrentUser();
        if (!self) co_return;
        keepTheCartOnlyFor(m_user, restored);
        m_user = std::move(restored);
    }
    m_newSession = m_user.has_value();
}

QCoro::Task<LoginResult> AuthProvider::chooseCompany(QString email, QString password,
                                                     qint64 companyId) {
    // The page that asked may close, and the provider go, while the request runs.
    QPointer<AuthProvider> self(this);
    const std::shared_ptr<MultiTenantAuthService> service = m_service;
    LoginResult result = co_await service->login(email, password, companyId);
    if (self && result.isSuccess && result.user) {
        self->m_newSession = true;
        setCurrentUser(*result.user);
    }
    co_return result;
}

QCoro::Task<> AuthProvider::adoptSession(User user, QString token) {
    co_await m_service->adoptSession(user, token);
    m_newSession = true;
    setCurrentUser(user);
}

QCoro::Task<LoginResult> AuthProvider::login(QString email, QString password) {
    co_return co_await _signIn(m_service->login(email, password), QStringLiteral("Erro no login"));
}

QCoro::Task<LoginResult> AuthProvider::register_(QString name, QString email, QString password,
                                                 QString companyName) {
    co_return co_await _signIn(m_service->register_(name, email, password, companyName),
                               QStringLiteral("Erro no cadastro"));
}

// Loading on, error cleared, the outcome (a user, a company choice — which
// only a login can ask for — or an error), loading off.
QCoro::Task<LoginResult> AuthProvider::_signIn(QCoro::Task<LoginResult> signIn,
                                               QString failureText) {
    _setLoading(true);
    _clearError();
    const Outcome<LoginResult> outcome = co_await ::attempt(std::move(signIn));
    LoginResult result = outcome.ok() ? outcome.value() : LoginResult::error(outcome.error());
    if (!outcome.ok()) {
        m_error = failureText + QStringLiteral(": ") + outcome.error();
        notifyListeners();
    } else if (result.isSuccess && result.requiresCompanySelection) {
        notifyListeners();
    } else if (result.isSuccess && result.user) {
        keepTheCartOnlyFor(m_user, result.user);
        m_user = result.user;
        m_newSession = true;
        notifyListeners();
    } else {
        _setError(result.message.value_or(failureText));
    }
    _setLoading(false);
    co_return result;
}

QCoro::Task<> AuthProvider::logout() {
    _setLoading(true);
    const Outcome<void> loggedOut = co_await attempt(m_service->logout());
    // The session service has already forgotten the token and the keys it
    // could remove; keeping the user here would show a session that no
    // longer exists.
    keepTheCartOnlyFor(m_user, std::nullopt);
    m_user.reset();
    m_newSession = false;
    // The company's catalogue is the next user's to load, and at shop size
    // it is most of what the program holds.
    if (ProviderRegistry::instance().isCreated<ProductsProvider>())
        provider<ProductsProvider>()->clear();
    // So are its products' pictures, kept decoded for the whole session.
    ProductImageCache::instance().clear();
    notifyListeners();
    if (!loggedOut.ok()) _setError(QStringLiteral("Erro no logout: ") + loggedOut.error());
    _setLoading(false);
}
