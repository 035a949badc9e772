#include "quorvel_app.h"

#include <QApplication>

#include "core/theme/app_theme.h"
#include "providers/cash_flow_provider.h"
#include "providers/provider_registry.h"
#include "screens/common/placeholder_page.h"
#include "widgets/common/app_window.h"
#include "widgets/common/navigator.h"

QuorvelApp::QuorvelApp() = default;

QuorvelApp::~QuorvelApp() {
    delete m_window;
    ProviderRegistry::instance().clear();
}

void QuorvelApp::registerProviders() {
    auto& registry = ProviderRegistry::instance();
    // Order matters only for the record: each model is created on first look-up.
    registry.registerProvider<CashFlowProvider>();
}

void QuorvelApp::registerRoutes(Navigator* navigator) {
    auto placeholder = [](const char* title) {
        return [title]() -> QWidget* { return new PlaceholderPage(QString::fromUtf8(title)); };
    };
    navigator->registerRoute(QStringLiteral("/login"), placeholder("Entrar"));
    navigator->registerRoute(QStringLiteral("/register"), placeholder("Cadastro"));
    navigator->registerRoute(QStringLiteral("/register_step1"), placeholder("Cadastro"));
    navigator->registerRoute(QStringLiteral("/register_wizard"), placeholder("Cadastro"));
    navigator->registerRoute(QStringLiteral("/home"), placeholder("Início"));
    navigator->registerRoute(QStringLiteral("/sales"), placeholder("Início"));
    navigator->registerRoute(QStringLiteral("/product/add"), placeholder("Novo Produto"));
    navigator->registerRoute(QStringLiteral("/category/add"), placeholder("Nova Categoria"));
    navigator->registerRoute(QStringLiteral("/grid/add"), placeholder("Nova Grade"));
    navigator->registerRoute(QStringLiteral("/users"), placeholder("Usuários"));
    navigator->registerRoute(QStringLiteral("/notification_settings"),
                             placeholder("Notificações de Estoque"));
}

void QuorvelApp::applyTheme() {
    ThemeData theme = AppTheme::lightTheme();
    theme.appBarElevation = 0;
    QApplication::setPalette(theme.palette);
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        app->setStyleSheet(theme.styleSheet);
}

AppWindow* QuorvelApp::build() {
    QCoreApplication::setApplicationName(QString::fromLatin1(applicationTitle()));
    registerProviders();
    applyTheme();
    m_window = new AppWindow();
    registerRoutes(m_window->navigator());
    m_window->navigator()->setRoot(new PlaceholderPage(QStringLiteral("Quorvel")));
    return m_window;
}
