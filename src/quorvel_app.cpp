#include "quorvel_app.h"

#include <QApplication>

#include "widgets/theme/app_theme.h"
#include "platform/keychain_credential_store.h"
#include "providers/auth_provider.h"
#include "providers/cash_flow_provider.h"
#include "providers/categories_provider.h"
#include "providers/financial_provider.h"
#include "providers/grids_provider.h"
#include "providers/products_provider.h"
#include "providers/provider_registry.h"
#include "providers/registration_provider.h"
#include "providers/sales_provider.h"
#include "providers/stock_movements_provider.h"
#include "providers/stock_notification_provider.h"
#include "screens/route_pages.h"
#include "services/preference_store.h"
#include "widgets/common/app_window.h"
#include "widgets/common/desktop_manners.h"
#include "widgets/common/navigator.h"

QuorvelApp::QuorvelApp() = default;

QuorvelApp::~QuorvelApp() {
    delete m_window;
    ProviderRegistry::instance().clear();
}

void QuorvelApp::installCredentialStore() {
    PreferenceStore::setDefaultCredentialStore(std::make_shared<KeychainCredentialStore>());
}

void QuorvelApp::registerProviders() {
    auto& registry = ProviderRegistry::instance();
    // Order matters only for the record: each model is created on first look-up.
    registry.registerProvider<AuthProvider>();
    registry.registerProvider<RegistrationProvider>();
    registry.registerProvider<ProductsProvider>();
    registry.registerProvider<CategoriesProvider>();
    registry.registerProvider<GridsProvider>();
    registry.registerProvider<SalesProvider>();
    registry.registerProvider<FinancialProvider>();
    registry.registerProvider<CashFlowProvider>();
    registry.registerProvider<StockNotificationProvider>();
    registry.registerProvider<StockMovementsProvider>();
}

void QuorvelApp::registerRoutes(Navigator* navigator) {
    navigator->registerRoute(QStringLiteral("/login"), &buildLoginRoute);
    navigator->registerRoute(QStringLiteral("/register"), &buildRegisterRoute);
    navigator->registerRoute(QStringLiteral("/register_step1"), &buildRegisterStep1Route);
    navigator->registerRoute(QStringLiteral("/register_wizard"), &buildRegisterWizardRoute);
    navigator->registerRoute(QStringLiteral("/home"), &buildHomeRoute);
    navigator->registerRoute(QStringLiteral("/sales"), &buildHomeRoute);
    navigator->registerRoute(QStringLiteral("/product/add"), &buildProductAddRoute);
    navigator->registerRoute(QStringLiteral("/category/add"), &buildCategoryAddRoute);
    navigator->registerRoute(QStringLiteral("/grid/add"), &buildGridAddRoute);
    navigator->registerRoute(QStringLiteral("/users"), &buildUsersRoute);
    navigator->registerRoute(QStringLiteral("/notification_settings"), &buildNotificationSettingsRoute);
}

void QuorvelApp::applyTheme() {
    ThemeData theme = AppTheme::lightTheme();
    theme.appBarElevation = 0;
    QApplication::setPalette(theme.palette);
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        app->setStyleSheet(theme.styleSheet);
        desktop_manners::install(app);
    }
}

AppWindow* QuorvelApp::build() {
    QCoreApplication::setApplicationName(QString::fromLatin1(applicationTitle()));
    installCredentialStore();
    registerProviders();
    applyTheme();
    m_window = new AppWindow();
    registerRoutes(m_window->navigator());
    m_window->navigator()->setRoot(buildStartPage());
    return m_window;
}
